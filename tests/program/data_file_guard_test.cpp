// The data file kept safe: never an output's name, and a run over a data file that changes ends blaming no stage.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/board_process.h"
#include "support/board_scratch.h"
#include "support/expected_output.h"
#include "support/named_case.h"
#include "support/open_gate.h"
#include "support/program_run.h"
#include "support/scratch.h"
#include "support/signal_to.h"
#include "support/test_data.h"

namespace {

using std::chrono::milliseconds;

// The program's command line in dir, its port the link port there and its locks in dir's own folder "locks".
std::string program_in(const ScratchDir& dir, const std::string& port) {
    mkdir(dir.file("locks").c_str(), 0755);
    return "env SIM_CRC32_LOCK_DIR='" + dir.file("locks") + "' SIM_CRC32_PORT='" + dir.file(port) + "' " +
           SIM_CRC32_BINARY;
}

struct OutputNameCase : NamedCase {
    const char* plusarg;   // names the data file one way or another; {dir}: the scratch directory
    const char* prepared;  // "hard", "soft" or "": another name of the data file that the case makes first
    const char* output;    // the output refused: "trace" or "JUnit report"
    const char* named;     // as the refusal names it
};

class OutputNamedAsTheDataFile : public ::testing::TestWithParam<OutputNameCase> {};

// An output at the data file's name, however it is named (another spelling of the path, a hard link, a symbolic
// link), would destroy it before the model stage read it: the run refuses it before any stage, as a run never
// started (4), and the data file keeps its bytes.
TEST_P(OutputNamedAsTheDataFile, IsRefusedBeforeAnyStageAndTheDataFileKept) {
    const OutputNameCase& c = GetParam();
    ScratchDir dir;
    const std::vector<uint8_t> data = random_bytes(51200, 61);
    dir.write("rand10mb.bin", data);
    if (std::string(c.prepared) == "hard") {
        ASSERT_EQ(link(dir.file("rand10mb.bin").c_str(), dir.file("other").c_str()), 0);
    }
    if (std::string(c.prepared) == "soft") {
        ASSERT_EQ(symlink("rand10mb.bin", dir.file("other").c_str()), 0);
    }
    const std::string program = program_in(dir, "board");
    const std::vector<std::string> before = names_in(dir.path());
    BoardProcess board(dir.file("board"));
    const RunResult run =
        run_in(dir.path(), program + " " + filled(c.plusarg, {{"{dir}", dir.path()}}));
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, filled(std::string("sim_crc32: cannot write the ") + c.output + ": " + c.named +
                                     ": it is the data file rand10mb.bin, which the run only reads\n",
                                 {{"{dir}", dir.path()}}));
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(bytes_of_file(dir.file("rand10mb.bin")), data);
    std::vector<std::string> after = names_in(dir.path());
    after.erase(std::remove(after.begin(), after.end(), "board"), after.end());
    after.erase(std::remove(after.begin(), after.end(), "board.log"), after.end());
    EXPECT_EQ(after, before) << "a name made or removed";
    EXPECT_EQ(board.log(), "") << "the board was used";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputNamedAsTheDataFile,
    ::testing::Values(OutputNameCase{{"junit_report"}, "+junit+file=rand10mb.bin", "", "JUnit report", "rand10mb.bin"},
                      OutputNameCase{{"trace_by_another_spelling"}, "+trace+file=./rand10mb.bin", "", "trace",
                                     "./rand10mb.bin"},
                      OutputNameCase{{"trace_by_its_full_path"}, "+trace+file={dir}/rand10mb.bin", "", "trace",
                                     "{dir}/rand10mb.bin"},
                      OutputNameCase{{"report_by_a_hard_link"}, "+junit+file=other", "hard", "JUnit report", "other"},
                      OutputNameCase{{"trace_by_a_symbolic_link"}, "+trace +trace+file=other", "soft", "trace", "other"},
                      // The trace is looked at first, whatever the order on the command line.
                      OutputNameCase{{"both"}, "+junit+file=rand10mb.bin +trace+file=rand10mb.bin", "", "trace",
                                     "rand10mb.bin"}),
    case_name<OutputNameCase>);

// A +junit run killed by SIGKILL in the FPGA stage leaves the last report as it was (never an empty or half
// file), and its private directory beside it, which the next run's report clears. The board at 104 clocks per
// bit sets the pace; the kill comes once the program has written the header and 1000 data bytes.
TEST(ReportOfAKilledRun, LeavesTheLastReportAndTheNextRunClearsWhatItLeft) {
    auto&& [dir, board] = BoardScratch(random_bytes(51200, 62), {"--clocks-per-bit=104"});
    const std::string program = program_in(dir, "board") + " +junit";
    ASSERT_EQ(mkdir(dir.file("logs").c_str(), 0755), 0);
    dir.write("logs/results.xml", bytes_of("<testsuites name=\"last\"/>\n"));
    {
        RunningProgram killed(dir.path(), program);
        ASSERT_TRUE(killed.wait_for_write_calls(1 + 1000)) << "the program made no data writes";
        ASSERT_TRUE(signal_to(killed.pid(), SIGKILL));
        EXPECT_EQ(killed.wait().signal, SIGKILL);
    }
    EXPECT_EQ(bytes_of_file(dir.file("logs/results.xml")), bytes_of("<testsuites name=\"last\"/>\n"));
    const std::string left = private_directory_in(dir.file("logs"));
    ASSERT_FALSE(left.empty()) << "the killed run left no private directory: the test shows nothing";

    // The next run's report, without a board: its FPGA stage fails, and its report takes the name.
    const RunResult next = run_in(dir.path(), program_in(dir, "none") + " +junit");
    EXPECT_EQ(next.status, 1) << next.errors;
    EXPECT_EQ(names_in(dir.file("logs")), std::vector<std::string>{"results.xml"}) << left << " not cleared";
    const std::vector<uint8_t> report = bytes_of_file(dir.file("logs/results.xml"));
    EXPECT_EQ(std::string(report.begin(), report.begin() + 5), "<?xml");
}

// The private directory of a run still going is its own: another run's report beside it leaves it be, and the
// first run's report still takes its name when it ends.
TEST(ReportOfARunBesideAnother, KeepsItsPrivateDirectory) {
    auto&& [dir, board] = BoardScratch(random_bytes(51200, 63), {"--clocks-per-bit=104"});
    RunningProgram first(dir.path(), program_in(dir, "board") + " +junit");
    ASSERT_TRUE(first.wait_for_write_calls(1 + 1000)) << "the program made no data writes";
    const std::string own = private_directory_in(dir.file("logs"));
    ASSERT_FALSE(own.empty());
    const RunResult second =
        run_in(dir.path(), program_in(dir, "none") + " +junit");
    EXPECT_EQ(second.status, 1) << second.errors;
    EXPECT_TRUE(std::filesystem::is_directory(own)) << "a live run's private directory removed";
    const RunResult run = first.wait();
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors.find("cannot write the JUnit report"), std::string::npos) << run.errors;
    EXPECT_EQ(names_in(dir.file("logs")), std::vector<std::string>{"results.xml"});
}

enum class Change { replaced, truncated, rewritten };

struct ChangeCase : NamedCase {
    int open;       // the run's open of the data file (1 to 6: model, reference, FPGA, CRC-32 then CRC-16) held
    Change change;  // made while that open is held
    int stages;     // what the run printed before it saw the change: the lines of this many computations
    const char* what;  // the cause's words after "rand10mb.bin: "
};

// The run's standard output after its first computations computations.
std::string printed_after(int computations, Pair pair) {
    const std::string lines[] = {"Finish Verilated VerilogHDL CRC calcrate\n",
                                 "Finish Verilated VerilogHDL CRC calcrate\nVerilogHDL - CRC32 calcrate\n" +
                                     report(pair.crc32, pair.crc16),
                                 "Finish C++ CRC32 calcrate\n",
                                 "Finish C++ CRC16 calcrate\n" + report(pair.crc32, pair.crc16),
                                 "Finish FPGA CRC32 calcrate\n"};
    std::string printed;
    for (int n = 0; n < computations; ++n) printed += lines[n];
    return printed;
}

class DataFileChanged : public ::testing::TestWithParam<ChangeCase> {};

// Each computation opens the data file afresh (six opens a run); replaced, cut short or written to between two
// of them, or while one reads it, the run sees it at the next open or at that read's end: status 1, "the data
// file changed during the run", no stage blamed and nothing compared. Each open is held (fanotify) while the
// test changes the file, so the case comes at its place whatever the machine's speed.
TEST_P(DataFileChanged, EndsTheRunBlamingNoStage) {
    const ChangeCase& c = GetParam();
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to hold the program's opens";
    ScratchDir dir;
    const std::vector<uint8_t> data = random_bytes(51200, 64);
    dir.write("rand10mb.bin", data);
    dir.write("new.bin", random_bytes(51200, 65));
    // An old time of writing, so that a write now is seen, however soon after the file was made it comes.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.file("rand10mb.bin").c_str(), old, 0), 0);
    // Opened before the gate, which would hold the test's own open.
    FILE* writer = fopen(dir.file("rand10mb.bin").c_str(), "r+b");
    ASSERT_NE(writer, nullptr);
    BoardProcess board(dir.file("board"));
    RunResult run;
    {
        OpenGate gate(dir.file("rand10mb.bin"), OpenGate::opens);
        RunningProgram program(dir.path(), program_in(dir, "board"));
        for (int open = 1; open <= c.open; ++open) {
            ASSERT_TRUE(gate.wait(milliseconds(30000))) << "open " << open << " never came";
            if (open < c.open) gate.let_go();
        }
        switch (c.change) {
            case Change::replaced:
                ASSERT_EQ(rename(dir.file("new.bin").c_str(), dir.file("rand10mb.bin").c_str()), 0);
                break;
            case Change::truncated: ASSERT_EQ(truncate(dir.file("rand10mb.bin").c_str(), 100), 0); break;
            case Change::rewritten:
                ASSERT_EQ(fseek(writer, 1000, SEEK_SET), 0);
                ASSERT_EQ(fputc(data[1000] ^ 0xFF, writer), data[1000] ^ 0xFF);
                ASSERT_EQ(fflush(writer), 0);
                break;
        }
        gate.open_wide();
        run = program.wait();
    }
    fclose(writer);
    EXPECT_EQ(run.output, printed_after(c.stages, oracle_pair(data)));
    EXPECT_EQ(run.errors,
              "sim_crc32: hint: each of the run's computations reads the data file afresh: let nothing write, "
              "truncate or replace it until the run has ended, then run again\n"
              "sim_crc32: the data file changed during the run (rand10mb.bin: " + std::string(c.what) +
                  "); nothing compared\n");
    EXPECT_EQ(run.status, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DataFileChanged,
    ::testing::Values(
        // A file renamed over the name while an open is held: that open has the old file, the next the new one.
        ChangeCase{{"replaced_before_the_model_stage_crc16"}, 1, Change::replaced, 1, "it was replaced by another file"},
        ChangeCase{{"replaced_before_the_reference_stage"}, 2, Change::replaced, 2, "it was replaced by another file"},
        ChangeCase{{"replaced_between_the_reference_computations"}, 3, Change::replaced, 3,
                   "it was replaced by another file"},
        ChangeCase{{"replaced_before_the_fpga_stage"}, 4, Change::replaced, 4, "it was replaced by another file"},
        ChangeCase{{"replaced_between_the_fpga_computations"}, 5, Change::replaced, 5,
                   "it was replaced by another file"},
        // Cut short or written to in place: the open held sees it.
        ChangeCase{{"truncated_at_the_model_stage_crc16"}, 2, Change::truncated, 1,
                   "its size went from 51200 to 100 bytes"},
        ChangeCase{{"truncated_at_the_reference_stage"}, 3, Change::truncated, 2,
                   "its size went from 51200 to 100 bytes"},
        ChangeCase{{"truncated_at_the_fpga_crc16"}, 6, Change::truncated, 5, "its size went from 51200 to 100 bytes"},
        ChangeCase{{"written_to_at_the_fpga_stage"}, 5, Change::rewritten, 4, "it was written to"}),
    case_name<ChangeCase>);

// Cut short while the model stage's first computation reads it (its first read held): that computation gives no
// result of bytes that changed under it, seen when it closes the file.
TEST(DataFileChangedWhileRead, IsSeenWhenTheReadingComputationCloses) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to hold the program's reads";
    auto&& [dir, board] = BoardScratch(random_bytes(51200, 66));
    RunResult run;
    {
        OpenGate gate(dir.file("rand10mb.bin"), OpenGate::opens_and_reads);
        RunningProgram program(dir.path(), program_in(dir, "board"));
        bool was_open = true;
        ASSERT_TRUE(gate.wait(milliseconds(30000), &was_open));
        ASSERT_TRUE(was_open);
        gate.let_go();
        ASSERT_TRUE(gate.wait(milliseconds(30000), &was_open));
        ASSERT_FALSE(was_open) << "the first read";
        ASSERT_EQ(truncate(dir.file("rand10mb.bin").c_str(), 100), 0);
        gate.open_wide();
        run = program.wait();
    }
    // The pass read what was left and printed its line; its close saw the change.
    EXPECT_EQ(run.output, "Finish Verilated VerilogHDL CRC calcrate\n");
    EXPECT_NE(run.errors.find("sim_crc32: the data file changed during the run (rand10mb.bin: its size went from "
                              "51200 to 100 bytes); nothing compared\n"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(run.status, 1);
}

}  // namespace
