// +trace as its user runs it: a VCD of the model stage that a second reader parses, with the signals and times due.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "program/planted_fault/engine_fault.h"
#include "report/display.h"
#include "support/board_process.h"
#include "support/board_scratch.h"
#include "support/expected_output.h"
#include "support/named_case.h"
#include "support/program_run.h"
#include "support/pty.h"
#include "support/scratch.h"
#include "support/signal_to.h"
#include "support/test_data.h"
#include "support/vcd_reader.h"

namespace {

using Bytes = std::vector<uint8_t>;

// What a VCD file holds, read as a waveform viewer reads it: the signals by their full names, and for each
// dump its time and the values of every signal then.
struct Waveform {
    std::vector<std::string> names;           // "TOP.clk", "TOP.crc32_sync8.shift", ...
    std::map<std::string, std::string> code;  // name to identifier code
    std::vector<uint64_t> times;
    std::vector<std::map<std::string, uint64_t>> values;  // by code, after each dump
    std::string timescale;
};

Waveform read_vcd(const std::string& path) {
    Waveform wave;
    std::map<std::string, uint64_t> now;
    VcdEvents events;
    events.signal = [&](const std::string& code, const std::string& whole, const std::string&, const std::string&) {
        wave.names.push_back(whole);
        wave.code[whole] = code;
    };
    events.timescale = [&](const std::string& timescale) { wave.timescale = timescale; };
    events.time = [&](uint64_t time) {
        if (!wave.times.empty()) wave.values.push_back(now);
        wave.times.push_back(time);
    };
    events.change = [&](const std::string& code, const std::string& value) { now[code] = vcd_number(value); };
    read_vcd_file(path, events);
    if (!wave.times.empty()) wave.values.push_back(now);
    return wave;
}

uint64_t value_at(const Waveform& wave, size_t dump, const std::string& name) {
    return wave.values.at(dump).at(wave.code.at(name));
}

long file_size(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? static_cast<long>(status.st_size) : -1;
}

struct TraceCase : NamedCase {
    const char* arguments;
    const char* file;  // where the trace is, in the scratch directory
    size_t bytes;      // traced bytes of each computation
};

class Trace : public ::testing::TestWithParam<TraceCase> {};

// Each computation's load pulse and its first bytes, every evaluation at main_time: reset leaves it at 4, the
// load takes 2 steps and each byte 18; the CRC-16's computation starts after the CRC-32's whole 51,200 bytes.
TEST_P(Trace, RecordsEveryEvaluationOfTheFirstBytesAtTheModelsTime) {
    const TraceCase& c = GetParam();
    const Bytes data = random_bytes(51200, 24);
    auto&& [dir, board] = BoardScratch(data);
    const RunResult run = run_on_the_board(dir, std::string(SIM_CRC32_BINARY) + c.arguments);
    const Pair expected = oracle_pair(data);
    EXPECT_EQ(run.output, complete_run(expected, expected, expected)) << "standard output as without +trace";
    EXPECT_EQ(run.status, 0) << run.errors;

    const std::string path = dir.file(c.file);
    const Waveform wave = read_vcd(path);
    EXPECT_EQ(wave.timescale, "1ns");
    for (const char* name : {"TOP.rst", "TOP.clk", "TOP.poly", "TOP.init", "TOP.data", "TOP.valid", "TOP.load",
                             "TOP.crc", "TOP.ready", "TOP.crc32_sync8.bit_count", "TOP.crc32_sync8.shift",
                             "TOP.crc32_sync8.crc_reg", "TOP.crc32_sync8.busy"}) {
        EXPECT_NE(std::find(wave.names.begin(), wave.names.end(), name), wave.names.end()) << name;
    }
    const size_t per_computation = 2 + 18 * c.bytes;
    ASSERT_EQ(wave.times.size(), 2 * per_computation);
    const uint64_t crc16_start = 4 + 2 + 18 * 51200;
    for (size_t i = 0; i < per_computation; ++i) {
        ASSERT_EQ(wave.times[i], 5 + i) << i;
        ASSERT_EQ(wave.times[per_computation + i], crc16_start + 1 + i) << i;
    }
    // The clock as the driver gives it: low, then the rising edge, at every pulse.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(value_at(wave, i, "TOP.clk"), i % 2) << i;
    // After the last traced byte the register holds the CRC of the bytes traced.
    const Bytes traced(data.begin(), data.begin() + static_cast<long>(c.bytes));
    EXPECT_EQ(value_at(wave, per_computation - 1, "TOP.crc32_sync8.crc_reg"), oracle_pair(traced).crc32);
    EXPECT_EQ(value_at(wave, 2 * per_computation - 1, "TOP.crc"), oracle_pair(traced).crc16);
    EXPECT_EQ(value_at(wave, 0, "TOP.poly"), 0x04C11DB7u);
    EXPECT_EQ(value_at(wave, per_computation, "TOP.poly"), 0x10210000u);

    // A size bounded by the bytes traced: at most 1,200 bytes of file a byte, besides the declarations.
    EXPECT_LT(file_size(path), static_cast<long>(2 * 1200 * c.bytes + 4096));
    // GTKWave's own reader takes it.
    const std::string fst = dir.file("model.fst");
    EXPECT_EQ(system((std::string(VCD2FST_EXECUTABLE) + " '" + path + "' '" + fst + "' >/dev/null 2>&1").c_str()), 0);
    EXPECT_GT(file_size(fst), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Trace,
    ::testing::Values(TraceCase{{"default"}, " +trace", "logs/model.vcd", 256},
                      TraceCase{{"bytes_and_file"}, " +trace+bytes=40 +trace+file=waves/deep/first.vcd",
                                "waves/deep/first.vcd", 40},
                      TraceCase{{"many_bytes"}, " +trace+bytes=3000", "logs/model.vcd", 3000}),
    case_name<TraceCase>);

TEST(TraceWithoutPlusarg, WritesNothing) {
    ScratchDir dir;
    dir.write("rand10mb.bin", random_bytes(51200, 25));
    const RunResult run = run_on_the_board(dir, SIM_CRC32_BINARY);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(file_size(dir.file("logs")), -1);
}

// A trace that cannot be written ends the run before any stage: nothing is left half recorded.
TEST(TraceToAPlaceThatCannotHoldIt, EndsBeforeAnyStage) {
    ScratchDir dir;
    dir.write("rand10mb.bin", random_bytes(51200, 26));
    dir.write("logs", {'x'});
    const RunResult run = run_on_the_board(dir, SIM_CRC32_BINARY " +trace");
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors.rfind("sim_crc32: cannot write the trace: logs: ", 0), 0u) << run.errors;
    EXPECT_EQ(run.status, 4);
}

// What stands at the trace's name before the run.
// A device is a pseudo-terminal's of the test's own, never one of the machine's: a test whose program had lost its
// check, run as root, would replace /dev/null for everyone.
enum class AtTheName { link_to_a_file, dangling_link, link_to_standard_output, fifo, directory, terminal, nothing };

struct RefusedNameCase : NamedCase {
    AtTheName at;
    const char* file;    // +trace+file=, in the scratch directory unless it starts with /; {pty}: the terminal's
    std::string errors;  // all of standard error, {pty} for the terminal's path
};

// The run's cause when the trace may not replace what stands at file.
std::string refused(const std::string& file, const std::string& what) {
    return "sim_crc32: cannot write the trace: " + file + ": " + output_name_refused(what) + "\n";
}

class TraceName : public ::testing::TestWithParam<RefusedNameCase> {};

// Nothing but a regular file at the name is replaced, and nothing is ever opened there: a link that another user
// planted in a shared folder (sticky, writable by all) would have the trace truncate its target, a FIFO would
// block the run, a device would be written. The run ends before any stage, with the status of a run never started.
TEST_P(TraceName, OtherThanARegularFileIsRefusedAndLeftAsItWas) {
    const RefusedNameCase& c = GetParam();
    ScratchDir dir;
    const std::string shared = dir.file("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const PtyPair terminal;
    const std::string file = std::string(c.file) == "{pty}" ? terminal.slave_path() : c.file;
    const std::string name = file[0] == '/' ? file : dir.file(file);
    const std::string target = dir.file("secret");
    switch (c.at) {
        case AtTheName::link_to_a_file:
            dir.write("secret", {'k', 'e', 'e', 'p'});
            ASSERT_EQ(chmod(target.c_str(), 0600), 0);
            ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0);
            break;
        case AtTheName::dangling_link: ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0); break;
        case AtTheName::link_to_standard_output: ASSERT_EQ(symlink("/dev/stdout", name.c_str()), 0); break;
        case AtTheName::fifo: ASSERT_EQ(mkfifo(name.c_str(), 0666), 0); break;
        case AtTheName::directory: ASSERT_EQ(mkdir(name.c_str(), 0755), 0); break;
        case AtTheName::terminal:
        case AtTheName::nothing: break;
    }
    const std::vector<std::string> before = names_in(shared);
    const RunResult run = run_on_the_board(dir, SIM_CRC32_BINARY " +trace+file=" + file);
    EXPECT_EQ(run.output, "");
    std::string errors = c.errors;
    if (errors.find("{pty}") != std::string::npos) errors.replace(errors.find("{pty}"), 5, file);
    EXPECT_EQ(run.errors, errors);
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(names_in(shared), before) << "nothing made or left beside the name";
    if (c.at == AtTheName::link_to_a_file) {
        EXPECT_EQ(text_of_file(target), "keep");
    }
    if (c.at == AtTheName::dangling_link) {
        EXPECT_EQ(access(target.c_str(), F_OK), -1) << "the link's target made";
    }
    struct stat status {};
    if (c.at == AtTheName::link_to_a_file || c.at == AtTheName::dangling_link ||
        c.at == AtTheName::link_to_standard_output) {
        EXPECT_EQ(lstat(name.c_str(), &status), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode));
    }
    if (c.at == AtTheName::fifo) {
        EXPECT_TRUE(stat(name.c_str(), &status) == 0 && S_ISFIFO(status.st_mode));
    }
    if (c.at == AtTheName::terminal) {
        EXPECT_TRUE(stat(name.c_str(), &status) == 0 && S_ISCHR(status.st_mode));
    }
}

std::vector<RefusedNameCase> refused_name_cases() {
    const char* shared = "shared/model.vcd";
    return {
        {{"link_to_a_file"}, AtTheName::link_to_a_file, shared, refused(shared, "a symbolic link")},
        {{"dangling_link"}, AtTheName::dangling_link, shared, refused(shared, "a symbolic link")},
        {{"fifo"}, AtTheName::fifo, shared, refused(shared, "a FIFO")},
        {{"directory"}, AtTheName::directory, shared, refused(shared, "a directory")},
        {{"device"}, AtTheName::terminal, "{pty}", refused("{pty}", "a device")},
        // Standard output would mix the waveform into the run's lines, and a pipe's reader could stop reading.
        {{"link_to_standard_output"}, AtTheName::link_to_standard_output, "out.vcd",
         refused("out.vcd", "a symbolic link")},
        {{"folder_that_cannot_be_made"}, AtTheName::nothing, "/proc/no/such/x.vcd",
         "sim_crc32: cannot write the trace: /proc/no/such: No such file or directory\n"},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, TraceName, ::testing::ValuesIn(refused_name_cases()), case_name<RefusedNameCase>);

// An earlier trace at the name is replaced by a new file: another name of the old one (a hard link) keeps it. Of
// two names given, the last one takes the trace.
TEST(TraceOverAnEarlierTrace, ReplacesTheNameNotTheFile) {
    ScratchDir dir;
    dir.write("rand10mb.bin", random_bytes(51200, 28));
    dir.write("old.vcd", {'o', 'l', 'd'});
    ASSERT_EQ(link(dir.file("old.vcd").c_str(), dir.file("model.vcd").c_str()), 0);
    const RunResult run =
        run_on_the_board(dir, SIM_CRC32_BINARY " +trace+bytes=2 +trace+file=first.vcd +trace+file=model.vcd");
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_EQ(text_of_file(dir.file("old.vcd")), "old");
    EXPECT_EQ(read_vcd(dir.file("model.vcd")).times.size(), 2u * (2 + 18 * 2));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"model.vcd", "old.vcd", "rand10mb.bin"}));
}

// A write that fails (here past a limit on the file's size, `ulimit -f`: the program takes the write's EFBIG, not
// the signal SIGXFSZ, as a full disk fails with ENOSPC) ends the run at once with its reason: no hang in the
// runtime's fatal error, nothing compared; the cut trace never takes the name, where the earlier trace stays.
TEST(TraceThatCannotBeWritten, EndsTheRunWithItsReason) {
    ScratchDir dir;
    dir.write("rand10mb.bin", random_bytes(51200, 29));
    ASSERT_EQ(mkdir(dir.file("logs").c_str(), 0755), 0);
    dir.write("logs/model.vcd", {'o', 'l', 'd'});
    const long limit = 100000;  // within the first computation's trace of about 250 KB
    const RunResult run = RunningProgram(dir.path(), "env SIM_CRC32_PORT='" + dir.file("board") + "' " SIM_CRC32_BINARY
                                                     " +trace", false, limit)
                              .wait();
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "sim_crc32: cannot write the trace: logs/model.vcd: File too large; nothing compared\n");
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(text_of_file(dir.file("logs/model.vcd")), "old");
    EXPECT_EQ(names_in(dir.file("logs")), std::vector<std::string>{"model.vcd"}) << "something left beside it";
}

// A signal while the trace is written ends the run as a signal does anywhere: the write it cut short is not taken
// for a trace that cannot be written, and the cut trace never takes the name. The whole data file traced makes
// the model stage last (about 50 MB of trace a computation); the signal comes once the first part of it is on
// the disk, under its new name in the private directory beside the name.
TEST(TraceInterrupted, EndsAsTheSignalSays) {
    ScratchDir dir;
    dir.write("rand10mb.bin", random_bytes(51200, 30));
    RunningProgram program(dir.path(), "env SIM_CRC32_PORT='" + dir.file("board") + "' " SIM_CRC32_BINARY
                                       " +trace+bytes=51200");
    std::string working;
    for (; working.empty() || file_size(working + "/model.vcd") <= 0; usleep(1000)) {
        working = private_directory_in(dir.file("logs"));
    }
    const long written = file_size(working + "/model.vcd");
    ASSERT_TRUE(signal_to(program.pid(), SIGINT));
    const RunResult run = program.wait();
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "sim_crc32: interrupted by SIGINT in the model stage; nothing compared\n");
    EXPECT_EQ(run.status, 130);
    EXPECT_LT(written, 50L * 1000 * 1000) << "the first computation's trace cut";
    EXPECT_EQ(names_in(dir.file("logs")), std::vector<std::string>{}) << "a cut trace put in place, or left";
}

// The planted fault's model run with +locate and a trace (its plusargs trace_plusargs) against a board of its own:
// the data, the run, where the first A7 stands in the data and the trace read back.
struct LocatedTrace {
    LocatedTrace(uint32_t seed, const std::string& trace_plusargs)
        : data(random_bytes(51200, seed)),
          scratch(data),
          run(run_on_the_board(scratch.dir, SIM_CRC32_PLANTED_FAULT_BINARY " +locate " + trace_plusargs)),
          first_a7(std::find(data.begin(), data.end(), engine_faulty_byte) - data.begin()),
          wave(read_vcd(scratch.dir.file("logs/model.vcd"))) {}

    const Bytes data;
    BoardScratch scratch;
    const RunResult run;
    const long first_a7;
    const Waveform wave;
};

// With +locate, the bytes around the first that differs: the planted fault's first A7, in the middle.
TEST(TraceWithLocate, RecordsTheBytesAroundTheFirstDifferingOne) {
    const LocatedTrace t(27, "+trace+bytes=20");
    EXPECT_EQ(t.run.status, 2) << t.run.errors;
    ASSERT_GT(t.first_a7, 10);
    // Two windows of 20 bytes (CRC32, CRC16), 18 evaluations a byte, no load pulse recorded.
    ASSERT_EQ(t.wave.times.size(), 2u * 18u * 20u);
    // The byte latched on the window's first latching edge is the tenth before the first A7, which comes 10 bytes on.
    EXPECT_EQ(value_at(t.wave, 1, "TOP.crc32_sync8.shift"), t.data[static_cast<size_t>(t.first_a7 - 10)]);
    EXPECT_EQ(value_at(t.wave, 18 * 10, "TOP.data"), uint64_t{engine_faulty_byte});
    EXPECT_EQ(value_at(t.wave, 18 * 10 + 1, "TOP.crc32_sync8.shift"), uint64_t{engine_latched_byte(engine_faulty_byte)})
        << "the planted fault, as latched";
}

// With +locate, each byte found is told by its time in the trace, and the save file beside the trace opens there,
// its marker on the byte: the window of 256 bytes opens at the byte found, not 128 bytes before it.
TEST(TraceWithLocate, TheSaveFileBesideTheTraceOpensAtTheByteFound) {
    const LocatedTrace t(29, "+trace");
    EXPECT_EQ(t.run.status, 2) << t.run.errors;
    std::vector<uint64_t> marks;
    for (const char* name : {"CRC32", "CRC16"}) {
        const std::string said = "sim_crc32: byte " + grouped(t.first_a7) + " of the " + name + " stands at ";
        const size_t at = t.run.errors.find(said);
        ASSERT_NE(at, std::string::npos) << t.run.errors;
        const size_t digits = at + said.size();
        const size_t end = t.run.errors.find(" ns", digits);
        std::string number = t.run.errors.substr(digits, end - digits);
        number.erase(std::remove(number.begin(), number.end(), ','), number.end());
        marks.push_back(std::stoull(number));
        const std::string rest = " ns in the model's trace logs/model.vcd (1 ns a step, 18 a byte): logs/model.gtkw "
                                 "opens there, its marker on it\n";
        EXPECT_EQ(t.run.errors.substr(end, rest.size()), rest) << t.run.errors;
        // At that time the model is offered the byte found.
        const auto dump = std::find(t.wave.times.begin(), t.wave.times.end(), marks.back());
        ASSERT_NE(dump, t.wave.times.end()) << marks.back();
        const size_t index = static_cast<size_t>(dump - t.wave.times.begin());
        EXPECT_EQ(value_at(t.wave, index, "TOP.data"), uint64_t{engine_faulty_byte});
        EXPECT_EQ(value_at(t.wave, index, "TOP.valid"), 1u);
    }
    ASSERT_LT(marks[0], marks[1]);
    std::ifstream view(t.scratch.dir.file("logs/model.gtkw"));
    ASSERT_TRUE(view.good());
    std::map<std::string, std::string> entries;
    int signals = 0;
    for (std::string line; std::getline(view, line);) {
        if (line.rfind("TOP.", 0) == 0) ++signals;
        if (line.rfind("[dumpfile]", 0) == 0) entries["dumpfile"] = line;
        if (line.rfind("[timestart]", 0) == 0) entries["timestart"] = line;
        if (line.rfind("*", 0) == 0) entries["markers"] = line;
    }
    EXPECT_EQ(entries["dumpfile"], "[dumpfile] \"logs/model.vcd\"");
    EXPECT_EQ(entries["timestart"], "[timestart] " + std::to_string(marks[0] - 18));
    std::istringstream markers(entries["markers"].substr(1));
    std::string zoom, marker, a, b;
    markers >> zoom >> marker >> a >> b;
    EXPECT_EQ(marker, std::to_string(marks[0])) << entries["markers"];
    EXPECT_EQ(a, std::to_string(marks[0])) << entries["markers"];
    EXPECT_EQ(b, std::to_string(marks[1])) << entries["markers"];
    EXPECT_GE(signals, 12) << "the model's view, its signals as the checked-in save file has them";
}

// A trace named as a save file keeps its name: the save file beside it adds .gtkw rather than replacing the trace.
TEST(TraceWithLocate, NamedAsASaveFileIsNotReplacedByItsSaveFile) {
    const BoardScratch scratch(random_bytes(51200, 29));
    const RunResult run =
        run_on_the_board(scratch.dir, SIM_CRC32_PLANTED_FAULT_BINARY " +locate +trace+file=logs/model.gtkw");
    EXPECT_EQ(run.status, 2) << run.errors;
    EXPECT_NE(text_of_file(scratch.dir.file("logs/model.gtkw")).find("$enddefinitions"), std::string::npos)
        << "the trace is not a VCD file any more";
    EXPECT_NE(text_of_file(scratch.dir.file("logs/model.gtkw.gtkw")).find("[dumpfile] \"logs/model.gtkw\""),
              std::string::npos);
}

// With +locate the windows are written after the stages were compared: a write that fails then is told before
// the verdict, which keeps its status (the planted fault's model differs: 2).
TEST(TraceWithLocateThatCannotBeWritten, TellsItAndKeepsTheVerdict) {
    auto&& [dir, board] = BoardScratch(random_bytes(51200, 27));
    const long limit = 4000;  // the declarations and a little of the first window of about 20 KB
    const RunResult run = RunningProgram(dir.path(), "env SIM_CRC32_PORT='" + dir.file("board") + "' " +
                                                         std::string(SIM_CRC32_PLANTED_FAULT_BINARY) +
                                                         " +locate +trace+bytes=20",
                                         false, limit)
                              .wait();
    EXPECT_EQ(run.status, 2) << run.errors;
    const std::string told = "sim_crc32: cannot write the trace: logs/model.vcd: File too large\n";
    const size_t at = run.errors.find(told);
    ASSERT_NE(at, std::string::npos) << run.errors;
    const std::string after = run.errors.substr(at + told.size());
    EXPECT_EQ(after.rfind("sim_crc32: the model stage's CRC32 ", 0), 0u) << "the verdict follows: " << after;
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 1) << after;
    EXPECT_EQ(names_in(dir.file("logs")), std::vector<std::string>{}) << "a cut trace put in place, or left";
}

}  // namespace
