// The command line as the program's user gives it: the runtime's own options end the run cleanly, ours are read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/expected_output.h"
#include "support/named_case.h"
#include "support/scratch.h"
#include "support/test_data.h"
#include "verilated.h"

namespace {

// The runtime's own words for its version, as it names itself.
std::string version_line() {
    return std::string("  Version: ") + Verilated::productName() + " " + Verilated::productVersion() + "\n";
}

const char* const plusargs_help =
    "sim_crc32 plusargs:\n"
    "  +locate            where stages that must agree do not, find the first byte after which they part\n"
    "                     (on standard error; the FPGA stage takes about 17 more exchanges)\n"
    "  +trace             write a waveform of the model stage: the first 256 bytes of each computation\n"
    "  +trace+bytes=N     the first N bytes (1 to 51200); with +locate, N bytes around the first that differs\n"
    "  +trace+file=PATH   where the waveform goes (a VCD file; default logs/model.vcd)\n"
    "  +junit             write a JUnit XML report of the pairs that must agree to logs/results.xml\n"
    "  +junit+file=PATH   the report goes to PATH\n"
    "  +crc+sets=NAME,... also compute the named CRCs through all three stages (each a line on standard error);\n"
    "                     +crc+sets=list lists them, +crc+sets=all takes them all\n"
    "  +crc+random=N      also N random (polynomial, start value) sets, from a seed the run prints\n"
    "  +crc+seed=S        the random sets of seed S (0 to 18446744073709551615)\n";

const char* const usage_heading =
    "usage: sim_crc32 [PLUSARG]...\n"
    "Computes the CRC-32 and the CRC-16 of the data file's first 51200 bytes three ways: the engine's cycle model,\n"
    "a software reference and the FPGA board on the serial port that SIM_CRC32_PORT names. The 13 lines of the\n"
    "three reports go to standard output; the verdict, the last line on standard error, and the status say whether\n"
    "the stages agree (0), differ (2) or a computation gave no result (1).\n"
    "The data file: rand10mb.bin, in the working directory.\n"
    "+verilator+help lists the runtime's options as well as these.\n";

struct EndingCase : NamedCase {
    const char* arguments;
    bool version_first;  // standard output starts with the runtime's version line
    const char* output;  // the rest of standard output (for the help, our plusargs follow)
    const char* errors;
    int status;
};

const char* const unknown_plusarg =
    "': this program takes +locate, +trace, +trace+bytes=N, +trace+file=PATH, +junit, +junit+file=PATH, "
    "+crc+sets=NAME,..., +crc+random=N and +crc+seed=S\n";

// A run that never started ends with 4, its cause naming the argument; 2 is for stages that disagree.
std::vector<EndingCase> ending_cases() {
    const std::string unknown = std::string("sim_crc32: unknown plusarg '");
    static const std::vector<std::string> misspelt = {
        unknown + "+trace+files=x.vcd" + unknown_plusarg, unknown + "+trace+byte=5" + unknown_plusarg,
        unknown + "+locat" + unknown_plusarg, unknown + "+locate+now" + unknown_plusarg,
        unknown + "+tracefile=x.vcd" + unknown_plusarg, unknown + "+trace+bytes" + unknown_plusarg,
        unknown + "+junit+files=r.xml" + unknown_plusarg, unknown + "+crc+set=CRC-8/SMBUS" + unknown_plusarg,
        unknown + "+Trace+Files=x.vcd" + unknown_plusarg};
    return {
        {{"help"}, " +verilator+help", true, "For help, please see 'verilator --help'\n", "", 0},
        {{"version"}, " +verilator+V", true, "", "", 0},
        // The usage wins over every other argument, a bad one among them, and the runtime never sees them.
        {{"usage_long"}, " --help", false, usage_heading, "", 0},
        {{"usage_short"}, " +trace+bytes=0 -h +verilator+V", false, usage_heading, "", 0},
        {{"version_long"}, " other +verilator+version", true, "", "", 0},
        {{"unknown_runtime_option"}, " +verilator+bogus", false, "",
         "sim_crc32: bad runtime option: Unknown runtime argument: +verilator+bogus\n", 4},
        {{"runtime_option_with_a_bad_value"}, " +verilator+seed+x", false, "",
         "sim_crc32: bad runtime option: Argument '+verilator+seed+' must be an unsigned integer, greater than 0, "
         "less than 2147483648\n",
         4},
        {{"trace_bytes_not_a_count"}, " +trace+bytes=12x", false, "",
         "sim_crc32: +trace+bytes= takes a count of bytes from 1 to 51200, not '12x'\n", 4},
        {{"trace_bytes_zero"}, " +trace +trace+bytes=0", false, "",
         "sim_crc32: +trace+bytes= takes a count of bytes from 1 to 51200, not '0'\n", 4},
        // Past the data the stages take, a count would trace bytes that are never fed.
        {{"trace_bytes_past_the_data"}, " +trace+bytes=51201", false, "",
         "sim_crc32: +trace+bytes= takes a count of bytes from 1 to 51200, not '51201'\n", 4},
        {{"trace_bytes_negative"}, " +trace+bytes=-5", false, "",
         "sim_crc32: +trace+bytes= takes a count of bytes from 1 to 51200, not '-5'\n", 4},
        // Each one given is checked, a bad second as well as a bad first; of good ones the last counts.
        {{"trace_bytes_bad_second"}, " +trace+bytes=5 +trace+bytes=0", false, "",
         "sim_crc32: +trace+bytes= takes a count of bytes from 1 to 51200, not '0'\n", 4},
        {{"trace_bytes_bad_first"}, " +trace+bytes=x +trace+bytes=5", false, "",
         "sim_crc32: +trace+bytes= takes a count of bytes from 1 to 51200, not 'x'\n", 4},
        {{"trace_file_empty"}, " +trace+file=", false, "", "sim_crc32: +trace+file= takes the path of a file\n", 4},
        {{"trace_file_empty_second"}, " +trace+file=a.vcd +trace+file=", false, "",
         "sim_crc32: +trace+file= takes the path of a file\n", 4},
        // Our own family misspelt is refused, not taken for another of ours or left to the runtime.
        {{"trace_files"}, " +trace+files=x.vcd", false, "", misspelt[0].c_str(), 4},
        {{"trace_byte"}, " +trace+byte=5", false, "", misspelt[1].c_str(), 4},
        {{"locat"}, " +locat", false, "", misspelt[2].c_str(), 4},
        {{"locate_with_a_tail"}, " +locate+now", false, "", misspelt[3].c_str(), 4},
        {{"tracefile"}, " +trace +tracefile=x.vcd", false, "", misspelt[4].c_str(), 4},
        {{"trace_bytes_without_a_value"}, " +trace+bytes", false, "", misspelt[5].c_str(), 4},
        {{"junit_files"}, " +junit+files=r.xml", false, "", misspelt[6].c_str(), 4},
        {{"junit_file_empty"}, " +junit+file=", false, "", "sim_crc32: +junit+file= takes the path of a file\n", 4},
        // A set the catalogue does not hold is refused before any stage, as is a bad count or seed.
        {{"unknown_set_name"}, " +crc+sets=CRC-16/XMODEM,CRC-16/KERMIT", false, "",
         "sim_crc32: +crc+sets= takes names of the CRC catalogue, 'all' or 'list', not 'CRC-16/KERMIT' "
         "(+crc+sets=list lists them)\n",
         4},
        {{"empty_set_name"}, " +crc+sets=CRC-16/XMODEM,", false, "",
         "sim_crc32: +crc+sets= takes names of the CRC catalogue, 'all' or 'list', not '' (+crc+sets=list lists "
         "them)\n",
         4},
        {{"list_with_a_bad_plusarg"}, " +crc+sets=list +crc+random=x", false, "",
         "sim_crc32: +crc+random= takes a count of sets from 0 to 1000, not 'x'\n", 4},
        {{"random_too_many"}, " +crc+random=1001", false, "",
         "sim_crc32: +crc+random= takes a count of sets from 0 to 1000, not '1001'\n", 4},
        {{"random_negative"}, " +crc+random=-1", false, "",
         "sim_crc32: +crc+random= takes a count of sets from 0 to 1000, not '-1'\n", 4},
        {{"seed_past_64_bits"}, " +crc+random=1 +crc+seed=18446744073709551616", false, "",
         "sim_crc32: +crc+seed= takes a whole number from 0 to 18446744073709551615, not '18446744073709551616'\n",
         4},
        {{"crc_misspelt"}, " +crc+set=CRC-8/SMBUS", false, "", misspelt[7].c_str(), 4},
        // Ours in another case are ours too, refused with the spelling that works; the runtime's are left to it.
        {{"junit_in_capitals"}, " +JUNIT", false, "",
         "sim_crc32: unknown plusarg '+JUNIT': this program's plusargs are spelt in lower case (+junit)\n", 4},
        {{"locate_capitalised"}, " +Locate", false, "",
         "sim_crc32: unknown plusarg '+Locate': this program's plusargs are spelt in lower case (+locate)\n", 4},
        {{"trace_file_in_capitals"}, " +TRACE+FILE=x.vcd", false, "",
         "sim_crc32: unknown plusarg '+TRACE+FILE=x.vcd': this program's plusargs are spelt in lower case "
         "(+trace+file=)\n",
         4},
        {{"misspelt_in_capitals"}, " +Trace+Files=x.vcd", false, "", misspelt[8].c_str(), 4},
        {{"crc_sets_capitalised"}, " +CRC+Sets=CRC-8/SMBUS", false, "",
         "sim_crc32: unknown plusarg '+CRC+Sets=CRC-8/SMBUS': this program's plusargs are spelt in lower case "
         "(+crc+sets=)\n",
         4},
    };
}

class EndsBeforeAnyStage : public ::testing::TestWithParam<EndingCase> {};

// No data file and no board: a stage that ran would say "Can't open in file" and end with 255.
TEST_P(EndsBeforeAnyStage, WithItsTextAndStatus) {
    const EndingCase& c = GetParam();
    ScratchDir dir;
    const RunResult run = run_in(dir.path(), "env SIM_CRC32_PORT='" + dir.file("board") + "' " SIM_CRC32_BINARY +
                                                 c.arguments);
    std::string output = c.version_first ? version_line() : "";
    output += c.output;
    const std::string name = c.name;
    if (name == "help" || name == "usage_long" || name == "usage_short") output += plusargs_help;
    EXPECT_EQ(run.output, output);
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(run.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Cases, EndsBeforeAnyStage, ::testing::ValuesIn(ending_cases()), case_name<EndingCase>);

// Plusargs of our own spelt right, at the bounds of their values, and others of any name start the run: without a
// data file the model stage then ends it with 255. The trace, where one is asked for, has its folder made before
// any stage; a run that ends so never puts it at its name, and leaves nothing beside it.
TEST(PlusargsThatGoOn, StartTheRun) {
    const struct {
        const char* arguments;
        const char* trace;  // the trace file made, or nullptr
    } cases[] = {
        {" +trace+bytes=51200", "logs/model.vcd"},
        {" +trace+bytes=1 +locate", "logs/model.vcd"},
        {" +trace+bytes=9 +trace+bytes=51200 +trace+file=a.vcd +trace+file=b.vcd", "b.vcd"},
        {" +other +loc +tr +verilator+seed+3", nullptr},
        {" +crc+sets=all +crc+random=1000 +crc+seed=18446744073709551615", nullptr},
        {" +crc+sets=crc-8/smbus +crc+random=0 +crc+seed=0", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        ScratchDir dir;
        const RunResult run = run_in(dir.path(), "env SIM_CRC32_PORT='" + dir.file("board") + "' " SIM_CRC32_BINARY +
                                                     std::string(c.arguments));
        EXPECT_EQ(run.output, "Can't open in file\n");
        EXPECT_EQ(run.status, 255) << run.errors;
        EXPECT_EQ(access(dir.file("a.vcd").c_str(), F_OK), -1);
        if (c.trace != nullptr) {
            EXPECT_EQ(access(dir.file(c.trace).c_str(), F_OK), -1) << c.trace << " put in place by a run cut short";
            const std::string folder = std::filesystem::path(dir.file(c.trace)).parent_path().string();
            EXPECT_EQ(access(folder.c_str(), F_OK), 0) << "the trace's folder not made";
            EXPECT_EQ(names_in(folder), std::vector<std::string>{}) << "something left beside the trace";
        }
        if (c.trace == nullptr) {
            EXPECT_EQ(access(dir.file("logs").c_str(), F_OK), -1);
        }
    }
}

// A runtime option that lets the run go on leaves standard output as it always is; what the runtime says of
// it goes to standard error, before the stages' causes.
TEST(RuntimeOptionThatGoesOn, SpeaksOnStandardErrorOnly) {
    ScratchDir dir;
    const std::vector<uint8_t> data = random_bytes(51200, 31);
    dir.write("rand10mb.bin", data);
    const RunResult run = run_in(dir.path(), "env SIM_CRC32_PORT='" + dir.file("board") + "' " SIM_CRC32_BINARY
                                             " +verilator+debug +verilator+seed+7");
    EXPECT_EQ(run.output, expected_run(data, "Can't open COM port\n", "Can't open COM port\n", 0));
    EXPECT_EQ(run.errors.rfind("- Verilated::debug attempted, but compiled without VL_DEBUG, so messages suppressed.\n"
                               "- Suggest remake using 'make ... CPPFLAGS=-DVL_DEBUG'\n"
                               "sim_crc32: " + dir.file("board") + ": cannot open",
                               0),
              0u)
        << run.errors;
    EXPECT_EQ(run.status, 1);
}

}  // namespace
