// +locate as its user runs it: each fault at the line or in the model named by its byte, or called unsteady.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "crc/crc_parameters.h"
#include "program/planted_fault/engine_fault.h"
#include "report/display.h"
#include "stages/cpp_crc32.h"
#include "support/board_process.h"
#include "support/board_scratch.h"
#include "support/expected_output.h"
#include "support/named_case.h"
#include "support/program_run.h"
#include "support/scratch.h"
#include "support/signal_to.h"
#include "support/test_data.h"

namespace {

using std::chrono::milliseconds;
using Bytes = std::vector<uint8_t>;

std::string shown32(uint32_t value) { return crc_shown(Crc::crc32, value); }
std::string shown16(uint32_t value) { return crc_shown(Crc::crc16, value); }

// The data as the model with the planted fault latches them.
Bytes as_latched(Bytes bytes) {
    for (uint8_t& b : bytes) b = engine_latched_byte(b);
    return bytes;
}

Bytes first(const Bytes& bytes, size_t count) { return {bytes.begin(), bytes.begin() + static_cast<long>(count)}; }

// What the board's parting after the first byte adds, from the exchange of no data bytes that follows it: the start
// value given back, or what came back instead.
const std::string start_given_back =
    "; an exchange of no data bytes gave back the start value its header carried, so the header and the engine's "
    "load of it are sound: the engine's arithmetic (its shifting, or the polynomial it took) differs from the first "
    "byte on, or that byte changed on the line";
std::string start_not_given_back(uint32_t answered, uint32_t start) {
    return "; an exchange of no data bytes answered " + shown32(answered) + ", not the start value " + shown32(start) +
           " its header carried: the header, the engine's load of its start value, or the result on its way back";
}

// The line that names where a stage first parts from the reference, for both parameter sets, with what the
// stage computed from the first count bytes (as it saw them) against the reference's CRC of them; the board's
// parting after the first byte with the words of a start value given back.
std::string parting_lines(const char* stage, const char* answered, const Bytes& sent, size_t count,
                          const std::function<Bytes(const Bytes&)>& as_seen) {
    const Bytes prefix = first(sent, count);
    const Pair reference = oracle_pair(prefix);
    const Pair seen = oracle_pair(as_seen(prefix));
    const std::string where = " first differs from the reference's after " + grouped(count) +
                              (count == 1 ? " byte" : " bytes") + " (byte " +
                              grouped(count - 1) + " is " + hex("%02X", sent[count - 1]) + "): the " + answered + " ";
    const std::string cause = count == 1 && std::string(stage) == "FPGA" ? start_given_back : "";
    return std::string("sim_crc32: the ") + stage + " stage's CRC32" + where + shown32(seen.crc32) + ", the reference " +
           shown32(reference.crc32) + cause + "\n" + "sim_crc32: the " + stage + " stage's CRC16" + where +
           shown16(seen.crc16) + ", the reference " + shown16(reference.crc16) + cause + "\n";
}

std::string mismatch_verdict(const char* stage, Pair other, Pair reference) {
    return std::string("sim_crc32: the ") + stage + " stage's CRC32 " + shown32(other.crc32) +
           " differs from the reference's " + shown32(reference.crc32) + "; the " + stage + " stage's CRC16 " +
           shown16(other.crc16) + " differs from the reference's " + shown16(reference.crc16) + "\n";
}

RunResult run_program(const ScratchDir& dir, const char* binary, const std::string& arguments) {
    return run_on_the_board(dir, binary + arguments);
}

struct LineFaultCase : NamedCase {
    const char* fault;  // the board's --fault
    int dropped;        // the data byte lost on the line, or -1
    int flipped_at;     // the data byte whose bit 0 the line inverts, or -1
    int placed_at;      // for a dropped byte: where the data hold it first, or -1 for wherever random data do
};

// The bytes as the board's gateware gets them.
Bytes through_line(const LineFaultCase& c, const Bytes& bytes) {
    Bytes seen;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (static_cast<int>(bytes[i]) == c.dropped) continue;
        seen.push_back(static_cast<int>(i) == c.flipped_at ? bytes[i] ^ 1u : bytes[i]);
    }
    return seen;
}

// Random data, with the dropped byte first at placed_at where the case places it.
Bytes data_for(const LineFaultCase& c) {
    Bytes data = random_bytes(51200, 18);
    if (c.placed_at < 0) return data;
    for (int at = 0; at < c.placed_at; ++at) {
        if (data[static_cast<size_t>(at)] == c.dropped) data[static_cast<size_t>(at)] ^= 0x80u;
    }
    data[static_cast<size_t>(c.placed_at)] = static_cast<uint8_t>(c.dropped);
    return data;
}

// The first prefix that the fault changes: up to the first byte lost, or to the byte changed.
size_t first_parting(const LineFaultCase& c, const Bytes& bytes) {
    if (c.dropped >= 0) return static_cast<size_t>(std::find(bytes.begin(), bytes.end(), c.dropped) - bytes.begin()) + 1;
    return static_cast<size_t>(c.flipped_at) + 1;
}

// The data bytes of the board's logged exchanges ("header ..., 51200 data bytes, ...") after the first skip of them.
long logged_data_bytes(const std::string& log, size_t skip) {
    long bytes = 0;
    size_t line = 0;
    for (size_t at = log.find(" data bytes"); at != std::string::npos; at = log.find(" data bytes", at + 1)) {
        const size_t from = log.rfind(", ", at) + 2;
        if (line++ >= skip) bytes += std::stol(log.substr(from, at - from));
    }
    return bytes;
}

class LocateLineFault : public ::testing::TestWithParam<LineFaultCase> {};

TEST_P(LocateLineFault, NamesTheFirstByteAfterWhichTheBoardParts) {
    const LineFaultCase& c = GetParam();
    const Bytes data = data_for(c);
    auto&& [dir, board] = BoardScratch(data, {std::string("--fault=") + c.fault});
    const RunResult run = run_program(dir, SIM_CRC32_BINARY, " +locate");

    const Bytes sent = as_sent(data);
    const Pair reference = oracle_pair(sent);
    const Pair fpga = oracle_pair(through_line(c, sent));
    EXPECT_EQ(run.output, model_stage(oracle_pair(as_modelled(data))) + reference_stage(reference) + fpga_stage(fpga));
    const auto seen = [&](const Bytes& prefix) { return through_line(c, prefix); };
    const size_t parting = first_parting(c, sent);
    EXPECT_EQ(run.errors, parting_lines("FPGA", "board answered", sent, parting, seen) +
                              mismatch_verdict("FPGA", fpga, reference));
    EXPECT_EQ(run.status, 2);
    // Both computations, then for each the whole exchange again, one exchange a halving, the other half once and
    // at most two prefixes that confirm the byte (or, for a fault tied to the position, the rest of the halvings
    // over prefixes): 16 to 20 of them.
    const std::string log = board.wait_for_log(2 + 2 * 16);
    const long exchanges = std::count(log.begin(), log.end(), '\n');
    EXPECT_GE(exchanges, 2 + 2 * 16) << log;
    EXPECT_LE(exchanges, 2 + 2 * 20) << log;
    if (c.dropped >= 0) {
        // The halvings start each range from the reference's register there: they send the data about once.
        EXPECT_LE(logged_data_bytes(log, 2), 2 * (2 * 51200 + 25600 + 2 * static_cast<long>(parting))) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocateLineFault,
    ::testing::Values(LineFaultCase{{"xoff_lost"}, "drop=13", 0x13, -1, -1},
                      LineFaultCase{{"xoff_lost_at_the_first_byte"}, "drop=13", 0x13, -1, 0},
                      LineFaultCase{{"xoff_lost_in_the_middle"}, "drop=13", 0x13, -1, 25600},
                      LineFaultCase{{"xoff_lost_at_the_last_byte"}, "drop=13", 0x13, -1, 51199},
                      LineFaultCase{{"bit_flipped_in_byte_4103"}, "flip-at=4103", -1, 4103, -1},
                      LineFaultCase{{"bit_flipped_in_the_first_byte"}, "flip-at=0", -1, 0, -1},
                      LineFaultCase{{"bit_flipped_in_the_last_byte"}, "flip-at=51199", -1, 51199, -1}),
    case_name<LineFaultCase>);

// A board that flips bit 0 of every result parts after the first byte; the CRC-16's line, whose shown half
// agrees, names the whole register, as the verdict does.
TEST(LocateResultFault, AfterOneByteWithTheWholeRegisterOfTheCrc16) {
    const Bytes data = random_bytes(51200, 24);
    auto&& [dir, board] = BoardScratch(data, {"--fault=lowbit"});
    const RunResult run = run_program(dir, SIM_CRC32_BINARY, " +locate");

    const Pair reference = oracle_pair(data);
    const Pair fpga{reference.crc32 ^ 1u, reference.crc16 ^ 1u};
    EXPECT_EQ(run.output, complete_run(reference, reference, fpga));
    const Pair one = oracle_pair(first(data, 1));
    const std::string where = " first differs from the reference's after 1 byte (byte 0 is " + hex("%02X", data[0]) +
                              "): the board answered ";
    EXPECT_EQ(run.errors, "sim_crc32: the FPGA stage's CRC32" + where + shown32(one.crc32 ^ 1u) + ", the reference " +
                              shown32(one.crc32) + start_not_given_back(crc32_init ^ 1u, crc32_init) + "\n" +
                              "sim_crc32: the FPGA stage's CRC16" + where + "register " + shown32(one.crc16 ^ 1u) +
                              ", the reference " + shown32(one.crc16) +
                              start_not_given_back(crc16_init ^ 1u, crc16_init) + "\n" +
                              "sim_crc32: the FPGA stage's CRC32 " + shown32(fpga.crc32) +
                              " differs from the reference's " + shown32(reference.crc32) +
                              "; the FPGA stage's CRC16 register " + shown32(fpga.crc16) +
                              " differs from the reference's " + shown32(reference.crc16) + "\n");
    EXPECT_EQ(run.status, 2);
}

// A short file's model pair differs by design, from a sound engine or not: it is never searched.
TEST(LocateShortFile, TheModelPairThatDiffersByDesignIsNotSearched) {
    Bytes data = random_bytes(1000, 25);
    data[500] = engine_faulty_byte;  // the planted fault's byte: a search would find a parting here
    auto&& [dir, board] = BoardScratch(data);
    const RunResult run = run_program(dir, SIM_CRC32_PLANTED_FAULT_BINARY, " +locate");
    const Pair reference = oracle_pair(as_sent(data));
    EXPECT_EQ(run.errors, "sim_crc32: the reference and FPGA stages agree: CRC32 = " + shown32(reference.crc32) +
                              ", CRC16 = " + shown16(reference.crc16) +
                              "; the model stage's pair differs by design: the data file holds 1000 bytes, fewer "
                              "than 51200, and the model stage covers only those while the others count each "
                              "missing byte as FF\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(board.wait_for_log(3), board.log());
    const std::string log = board.log();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << "no exchange beyond the stage's two";
}

// A board that answers otherwise when asked again is called unsteady, and no byte is named.
TEST(LocateUnsteadyBoard, SaysSoWithBothAnswers) {
    const Bytes data = random_bytes(51200, 19);
    auto&& [dir, board] = BoardScratch(data, {"--fault=unsteady"});
    const RunResult run = run_program(dir, SIM_CRC32_BINARY, " +locate");

    const Pair reference = oracle_pair(data);
    const uint32_t flipped16 = reference.crc16 ^ (1u << 16);
    EXPECT_EQ(run.output, model_stage(reference) + reference_stage(reference) +
                              fpga_stage(Pair{reference.crc32, flipped16}));
    EXPECT_EQ(run.errors, "sim_crc32: the FPGA stage's CRC16 cannot be located: the board answered " +
                              shown16(flipped16) + ", then " + shown16(reference.crc16) +
                              ", for the same 51,200 bytes: the line is unsteady, and a search for where they part "
                              "would mean nothing\n"
                              "sim_crc32: the FPGA stage's CRC16 " + shown16(flipped16) +
                              " differs from the reference's " + shown16(reference.crc16) + "\n");
    EXPECT_EQ(run.status, 2);
}

// An engine that never loads the header's start value goes on from its last result: the whole exchange asked
// twice more answers what the reference computes from the answer before, and the search names the engine's load,
// not the line.
TEST(LocateEngineFault, ARegisterKeptFromTheExchangeBeforeIsNotCalledUnsteady) {
    const Bytes data = random_bytes(51200, 26);
    auto&& [dir, board] = BoardScratch(data, {"--fault=carry"});
    const RunResult run = run_program(dir, SIM_CRC32_BINARY, " +locate");

    // The board starts from its reset value, FFFFFFFF, which is the CRC-32's start value too; the CRC-16 goes on
    // from the CRC-32's result.
    const Pair reference = oracle_pair(data);
    const uint32_t crc16 = cpp_crc_of(data, reference.crc32, crc16_poly);
    EXPECT_EQ(run.output, complete_run(reference, reference, Pair{reference.crc32, crc16}));
    EXPECT_EQ(run.status, 2);
    const std::string said = "sim_crc32: the FPGA stage's CRC16 cannot be located: the board answered register " +
                             shown32(crc16) + ", then ";
    ASSERT_EQ(run.errors.rfind(said, 0), 0u) << run.errors;
    const uint32_t second = static_cast<uint32_t>(std::stoul(run.errors.substr(said.size(), 8), nullptr, 16));
    const std::string then = shown32(second) + ", then " + shown32(cpp_crc_of(data, second, crc16_poly)) +
                             ", for the same 51,200 bytes, the third what the reference computes from the second: the "
                             "engine keeps its register from one exchange to the next and never loads the start "
                             "value the header carries (the engine's load, not the line)\n";
    EXPECT_EQ(run.errors.substr(said.size(), then.size()), then) << run.errors;
    EXPECT_EQ(run.errors.find("unsteady"), std::string::npos) << run.errors;
}

// The model with its planted fault (it latches A7 as A6) parts from the reference after the first A7.
TEST(LocateModel, NamesTheFirstByteAfterWhichTheModelParts) {
    const Bytes data = random_bytes(51200, 20);
    auto&& [dir, board] = BoardScratch(data);
    const RunResult run = run_program(dir, SIM_CRC32_PLANTED_FAULT_BINARY, " +locate");

    const Pair reference = oracle_pair(data);
    const Pair model = oracle_pair(as_latched(data));
    EXPECT_EQ(run.output, complete_run(model, reference, reference));
    const size_t parting = static_cast<size_t>(std::find(data.begin(), data.end(), engine_faulty_byte) - data.begin()) + 1;
    EXPECT_EQ(run.errors, parting_lines("model", "model gave", data, parting, as_latched) +
                              mismatch_verdict("model", model, reference));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(board.wait_for_log(2), board.log()) << "the model's search takes no exchange";
}

// Without +locate the verdict points to it; with it and nothing to find, nothing is added.
TEST(LocateModel, WithoutItTheVerdictPointsToIt) {
    const Bytes data = random_bytes(51200, 21);
    auto&& [dir, board] = BoardScratch(data);
    const RunResult run = run_program(dir, SIM_CRC32_PLANTED_FAULT_BINARY, "");
    std::string verdict = mismatch_verdict("model", oracle_pair(as_latched(data)), oracle_pair(data));
    verdict.insert(verdict.size() - 1, "; run with +locate to find the first byte where they part");
    EXPECT_EQ(run.errors, verdict);
    EXPECT_EQ(run.status, 2);
}

TEST(LocateAgreeingStages, AddsNothing) {
    const Bytes data = random_bytes(51200, 22);
    auto&& [dir, board] = BoardScratch(data);
    const RunResult run = run_program(dir, SIM_CRC32_BINARY, " +locate");
    const Pair expected = oracle_pair(data);
    EXPECT_EQ(run.output, complete_run(expected, expected, expected));
    EXPECT_EQ(run.errors, "sim_crc32: all three stages agree: CRC32 = " + shown32(expected.crc32) +
                              ", CRC16 = " + shown16(expected.crc16) + "\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(board.wait_for_log(3), board.log());
    const std::string log = board.log();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << "no exchange beyond the stage's two";
}

// With +trace, the window around the byte where the board parts stops at a short file's end, as the model stage
// reads the file: the FF that the board and the reference count for each missing byte is never fed to the model.
TEST(LocateShortFileTraced, TheWindowStopsAtTheFilesEnd) {
    auto&& [dir, board] = BoardScratch(random_bytes(1000, 28), {"--fault=flip-at=995"});
    const RunResult run = run_program(dir, SIM_CRC32_BINARY, " +locate +trace+bytes=20");
    EXPECT_EQ(run.status, 2) << run.errors;
    // Two windows (CRC32, CRC16) from byte 985: the file's last 15 bytes, 18 evaluations a byte, one dump each.
    std::ifstream vcd(dir.file("logs/model.vcd"));
    long dumps = 0;
    for (std::string line; std::getline(vcd, line);) dumps += line.rfind('#', 0) == 0;
    EXPECT_EQ(dumps, 2 * 18 * 15);
}

// A signal in the middle of the search ends the run within half a second, saying how far it got.
TEST(LocateInterrupted, EndsWithinHalfASecondWithItsStatus) {
    const Bytes data = random_bytes(51200, 23);
    auto&& [dir, board] = BoardScratch(data, {"--fault=flip-at=30000"});
    RunningProgram program(dir.path(), "env SIM_CRC32_PORT='" + dir.file("board") + "' " SIM_CRC32_BINARY " +locate");
    // The stage's two exchanges, the whole one again and a first halving are over: the search is under way.
    board.wait_for_log(4);
    std::this_thread::sleep_for(milliseconds(150));
    const auto signalled = std::chrono::steady_clock::now();
    ASSERT_TRUE(signal_to(program.pid(), SIGINT));
    const RunResult run = program.wait();
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, milliseconds(500));
    EXPECT_EQ(run.status, 130);

    Bytes flipped = data;
    flipped[30000] ^= 1u;
    const Pair reference = oracle_pair(data);
    const Pair fpga = oracle_pair(flipped);
    EXPECT_EQ(run.output, complete_run(reference, reference, fpga));
    const std::string said = "sim_crc32: locating the FPGA stage's CRC32 was interrupted after ";
    ASSERT_EQ(run.errors.rfind(said, 0), 0u) << run.errors;
    const std::string verdict = "sim_crc32: interrupted by SIGINT while locating; " +
                                mismatch_verdict("FPGA", fpga, reference).substr(std::string("sim_crc32: ").size());
    ASSERT_GE(run.errors.size(), verdict.size());
    EXPECT_EQ(run.errors.substr(run.errors.size() - verdict.size()), verdict) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 2) << run.errors;
    // How far it got: a range of prefixes that holds the first differing one, 30,001 bytes.
    EXPECT_NE(run.errors.find(" exchanges; so far they agree after "), std::string::npos) << run.errors;
}

}  // namespace
