// The sim_crc32 program as a user runs it: in a scratch directory, with its output, its errors and its status.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/board_process.h"
#include "support/board_scratch.h"
#include "support/expected_output.h"
#include "support/named_case.h"
#include "support/scratch.h"
#include "support/test_data.h"

namespace {

const char* const cant_open_port = "Can't open COM port\n";
const char* const cant_read = "Can't read FPGA result\n";

// What the data file is.
enum class DataFile { bytes, none, directory, fifo, dev_zero, process_memory };

struct ProgramCase : NamedCase {
    DataFile kind;
    std::vector<uint8_t> data;  // the file's bytes, for DataFile::bytes
    const char* board;          // the virtual board's fault mode; nullptr: no board at the port
    const char* tail;           // what follows the program on the shell's command line: arguments, redirections
    const char* fpga_failure;   // each FPGA computation's failure line, "" when it succeeds
    uint32_t flipped;           // bits the board flips in its answers
    // Standard error, with {dir} for the scratch directory, {size} for the data file's, {crc32} and {crc16}
    // for the reference's values as reported, {fpga32} and {fpga16} for the board's, {crc16_register} and
    // {fpga16_register} for the whole CRC-16 registers, {ms} for a time taken.
    const char* errors;
    int status;
};

const char* const agree = "sim_crc32: all three stages agree: CRC32 = {crc32}, CRC16 = {crc16}\n";
const char* const agree_short =
    "sim_crc32: the reference and FPGA stages agree: CRC32 = {crc32}, CRC16 = {crc16}; the model stage's pair "
    "differs by design: the data file holds {size} bytes, fewer than 51200, and the model stage covers only those "
    "while the others count each missing byte as FF\n";
// Each cause once, with what to do about it; the verdict names the failures.
const char* const no_port =
    "sim_crc32: {dir}/board: cannot open: No such file or directory\n"
    "sim_crc32: hint: no board on this port: set SIM_CRC32_PORT to the board's serial port (rfc2217://HOST:PORT "
    "for one behind ser2net), or unset it and run 'bash scripts/run.sh', which starts a virtual board\n"
    "sim_crc32: no FPGA CRC32: Can't open COM port; no FPGA CRC16: Can't open COM port\n";

std::vector<ProgramCase> program_cases() {
    const std::vector<uint8_t> full = random_bytes(51200, 9);
    return {
        {{"no_data_file"}, DataFile::none, {}, nullptr, "", "", 0,
         "sim_crc32: hint: the data file is {dir}/rand10mb.bin; run sim_crc32 where that file is, or make one of "
         "10 MiB of random bytes: head -c 10485760 /dev/urandom > rand10mb.bin\n"
         "sim_crc32: no data file to compute with: rand10mb.bin: No such file or directory\n", 255},
        {{"data_file_is_a_directory"}, DataFile::directory, {}, nullptr, "", "", 0,
         "sim_crc32: no data file to compute with: rand10mb.bin: Is a directory\n", 255},
        // Reading it would wait for a writer for ever.
        {{"data_file_is_a_fifo"}, DataFile::fifo, {}, nullptr, "", "", 0,
         "sim_crc32: no data file to compute with: rand10mb.bin: a FIFO or socket, not a file\n", 255},
        // A device that always has bytes is as good as a file of zeros.
        {{"data_file_is_dev_zero"}, DataFile::dev_zero, std::vector<uint8_t>(51200, 0), "none", "", "", 0, agree, 0},
        // Every read fails: no stage takes that for the end of the file.
        {{"data_file_fails_to_read"}, DataFile::process_memory, {}, "none", "", "", 0,
         "sim_crc32: no data file to compute with: rand10mb.bin: Input/output error\n", 255},
        {{"check_string"}, DataFile::bytes, check_bytes, "none", "", "", 0, agree_short, 0},
        // Only the first 51200 bytes count, in every stage.
        {{"long_file"}, DataFile::bytes, random_bytes(51200 + 4096, 2026), "none", "", "", 0, agree, 0},
        // The model stage covers the bytes present, the others pad with FF: its report differs.
        {{"short_file"}, DataFile::bytes, random_bytes(100, 7), "none", "", "", 0, agree_short, 0},
        // Only --help and -h ask for the usage: other arguments, near ones among them, change nothing.
        {{"arguments_change_nothing"}, DataFile::bytes, full, "none", " --helpful -hx help other.bin", "", 0, agree, 0},
        // The FPGA stage says so, and its report repeats the reference's values.
        {{"no_board"}, DataFile::bytes, full, nullptr, "", cant_open_port, 0, no_port, 1},
        {{"board_never_answers"}, DataFile::bytes, full, "mute", "", cant_read, 0,
         "sim_crc32: {dir}/board: received 0 of 4 bytes in {ms} ms\n{hint}"
         "sim_crc32: no FPGA CRC32: Can't read FPGA result; no FPGA CRC16: Can't read FPGA result\n",
         1},
        // An answer that did not wait for the break that asks for it is no result.
        {{"board_answers_before_the_break"}, DataFile::bytes, full, "early", "", cant_read, 0,
         "sim_crc32: {dir}/board: received 0 of 4 bytes in {ms} ms after the break, and 4 before it was lifted: "
         "the board answered before the break\n"
         "sim_crc32: no FPGA CRC32: Can't read FPGA result; no FPGA CRC16: Can't read FPGA result\n",
         1},
        // The FPGA report shows what the board answered, and the status that it differs.
        {{"board_flips_a_bit"}, DataFile::bytes, full, "flip", "", "", 1u << 16,
         "sim_crc32: the FPGA stage's CRC32 {fpga32} differs from the reference's {crc32}; "
         "the FPGA stage's CRC16 {fpga16} differs from the reference's {crc16}; "
         "run with +locate to find the first byte where they part\n",
         2},
        // The CRC-16 report shows the upper half alone, the same for both: the verdict names the registers.
        {{"board_flips_a_hidden_bit"}, DataFile::bytes, full, "lowbit", "", "", 1u,
         "sim_crc32: the FPGA stage's CRC32 {fpga32} differs from the reference's {crc32}; "
         "the FPGA stage's CRC16 register {fpga16_register} differs from the reference's {crc16_register}; "
         "run with +locate to find the first byte where they part\n",
         2},
        // Output that cannot be written is a failure even when everything else went well.
        {{"output_to_a_full_device"}, DataFile::bytes, full, "none", " >/dev/full", "", 0,
         "sim_crc32: cannot write standard output: No space left on device\n"
         "sim_crc32: all three stages agree: CRC32 = {crc32}, CRC16 = {crc16}\n",
         3},
        {{"output_closed"}, DataFile::bytes, full, "none", " >&-", "", 0,
         "sim_crc32: cannot write standard output: Bad file descriptor\n"
         "sim_crc32: all three stages agree: CRC32 = {crc32}, CRC16 = {crc16}\n",
         3},
    };
}

class Program : public ::testing::TestWithParam<ProgramCase> {};

// Every run names its port, so that no test reaches a real serial device: a virtual board's link, or a
// path where there is nothing.
TEST_P(Program, PrintsItsStagesAndItsVerdictAndEndsWithItsStatus) {
    const ProgramCase& c = GetParam();
    ScratchDir dir;
    const std::optional<std::vector<uint8_t>> data = c.data;
    switch (c.kind) {
        case DataFile::bytes: dir.write("rand10mb.bin", c.data); break;
        case DataFile::none: break;
        case DataFile::directory: ASSERT_EQ(mkdir(dir.file("rand10mb.bin").c_str(), 0755), 0); break;
        case DataFile::fifo: ASSERT_EQ(mkfifo(dir.file("rand10mb.bin").c_str(), 0644), 0); break;
        case DataFile::dev_zero: ASSERT_EQ(symlink("/dev/zero", dir.file("rand10mb.bin").c_str()), 0); break;
        case DataFile::process_memory:
            ASSERT_EQ(symlink("/proc/self/mem", dir.file("rand10mb.bin").c_str()), 0);
            break;
    }
    std::optional<BoardProcess> board;
    if (c.board != nullptr) board.emplace(dir.file("board"), std::vector<std::string>{std::string("--fault=") + c.board});
    const RunResult run = run_on_the_board(dir, std::string(SIM_CRC32_BINARY) + c.tail);

    const bool opens = c.kind == DataFile::bytes || c.kind == DataFile::dev_zero;
    const bool output_fails = c.status == 3;
    if (output_fails) {
        EXPECT_EQ(run.output, "");
    } else {
        EXPECT_EQ(run.output, opens ? expected_run(data, c.fpga_failure, c.fpga_failure, c.flipped)
                                    : "Can't open in file\n");
    }
    const Pair reference = oracle_pair(as_sent(c.data));
    const std::string errors = filled(c.errors, {{"{dir}", dir.path()},
                                                 {"{hint}", silent_board_hint},
                                                 {"{size}", std::to_string(c.data.size())},
                                                 {"{crc32}", hex("%08X", reference.crc32)},
                                                 {"{crc16}", hex("%04X", reference.crc16 >> 16)},
                                                 {"{fpga32}", hex("%08X", reference.crc32 ^ c.flipped)},
                                                 {"{fpga16}", hex("%04X", (reference.crc16 ^ c.flipped) >> 16)},
                                                 {"{crc16_register}", hex("%08X", reference.crc16)},
                                                 {"{fpga16_register}", hex("%08X", reference.crc16 ^ c.flipped)}});
    EXPECT_EQ(with_times_hidden(run.errors), errors);
    EXPECT_EQ(run.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Cases, Program, ::testing::ValuesIn(program_cases()), case_name<ProgramCase>);

// The published values themselves, not the oracle's, in the model stage's report.
TEST(ProgramCheckString, ModelStageReportsThePublishedValues) {
    ScratchDir dir;
    dir.write("rand10mb.bin", check_bytes);
    const RunResult run = run_in(dir.path(), "env SIM_CRC32_PORT='" + dir.file("no_board") + "' " SIM_CRC32_BINARY);
    EXPECT_EQ(run.output.substr(0, run.output.find("Finish C++")),
              "Finish Verilated VerilogHDL CRC calcrate\n"
              "Finish Verilated VerilogHDL CRC calcrate\n"
              "VerilogHDL - CRC32 calcrate\n"
              "CRC32 = 0376E6E7\n"
              "CRC16 = 29B1\n");
}

// "123456789" through all three stages against a board: the model covers the 9 bytes and gives the catalogues' check
// values of CRC-32/MPEG-2 and CRC-16/IBM-3740; the reference and the board count the 51,191 missing bytes as FF, and
// give what Boost.CRC gives for the padded bytes, pinned here as well.
TEST(ProgramCheckString, AllThreeStagesGiveThePinnedValues) {
    const Pair padded = oracle_pair(as_sent(check_bytes));
    ASSERT_EQ(hex("%08X", padded.crc32), "AC01A229");
    ASSERT_EQ(hex("%08X", padded.crc16), "81380000");
    auto&& [dir, board] = BoardScratch(check_bytes);
    const RunResult run = run_on_the_board(dir, SIM_CRC32_BINARY);
    EXPECT_EQ(run.output,
              "Finish Verilated VerilogHDL CRC calcrate\n"
              "Finish Verilated VerilogHDL CRC calcrate\n"
              "VerilogHDL - CRC32 calcrate\n"
              "CRC32 = 0376E6E7\n"
              "CRC16 = 29B1\n"
              "Finish C++ CRC32 calcrate\n"
              "Finish C++ CRC16 calcrate\n"
              "CRC32 = AC01A229\n"
              "CRC16 = 8138\n"
              "Finish FPGA CRC32 calcrate\n"
              "Finish FPGA CRC16 calcrate\n"
              "CRC32 = AC01A229\n"
              "CRC16 = 8138\n");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(board.wait_for_log(2).find("header 10 21 00 00 FF FF 00 00, 51200 data bytes, result 81380000"),
              std::string::npos)
        << board.log();
}

}  // namespace
