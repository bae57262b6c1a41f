// The command line as the program's user gives it: the runtime's own options end the run cleanly, ours are read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/board_scratch.h"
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
    std::string errors;
    int status;
};

// The refusal of a plusarg that starts as ours but is none of them.
std::string unknown(const std::string& plusarg) {
    return "sim_crc32: unknown plusarg '" + plusarg +
           "': this program takes +locate, +trace, +trace+bytes=N, +trace+file=PATH, +junit, +junit+file=PATH, "
           "+crc+sets=NAME,..., +crc+random=N and +crc+seed=S\n";
}

// The refusals of a bad value or a name in capitals.
std::string not_a_byte_count(const std::string& value) {
    return "sim_crc32: +trace+bytes= takes a count of bytes from 1 to 51200, not '" + value + "'\n";
}
std::string not_a_set_count(const std::string& value) {
    return "sim_crc32: +crc+random= takes a count of sets from 0 to 1000, not '" + value + "'\n";
}
std::string in_lower_case(const std::string& plusarg, const std::string& ours) {
    return "sim_crc32: unknown plusarg '" + plusarg + "': this program's plusargs are spelt in lower case (" + ours +
           ")\n";
}

// A run that never started ends with 4, its cause naming the argument; 2 is for stages that disagree.
std::vector<EndingCase> ending_cases() {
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
        {{"trace_bytes_not_a_count"}, " +trace+bytes=12x", false, "", not_a_byte_count("12x"), 4},
        {{"trace_bytes_zero"}, " +trace +trace+bytes=0", false, "", not_a_byte_count("0"), 4},
        // Past the data the stages take, a count would trace bytes that are never fed.
        {{"trace_bytes_past_the_data"}, " +trace+bytes=51201", false, "", not_a_byte_count("51201"), 4},
        {{"trace_bytes_negative"}, " +trace+bytes=-5", false, "", not_a_byte_count("-5"), 4},
        // Each one given is checked, a bad second as well as a bad first; of good ones the last counts.
        {{"trace_bytes_bad_second"}, " +trace+bytes=5 +trace+bytes=0", false, "", not_a_byte_count("0"), 4},
        {{"trace_bytes_bad_first"}, " +trace+bytes=x +trace+bytes=5", false, "", not_a_byte_count("x"), 4},
        {{"trace_file_empty"}, " +trace+file=", false, "", "sim_crc32: +trace+file= takes the path of a file\n", 4},
        {{"trace_file_empty_second"}, " +trace+file=a.vcd +trace+file=", false, "",
         "sim_crc32: +trace+file= takes the path of a file\n", 4},
        // Our own family misspelt is refused, not taken for another of ours or left to the runtime.
        {{"trace_files"}, " +trace+files=x.vcd", false, "", unknown("+trace+files=x.vcd"), 4},
        {{"trace_byte"}, " +trace+byte=5", false, "", unknown("+trace+byte=5"), 4},
        {{"locat"}, " +locat", false, "", unknown("+locat"), 4},
        {{"locate_with_a_tail"}, " +locate+now", false, "", unknown("+locate+now"), 4},
        {{"tracefile"}, " +trace +tracefile=x.vcd", false, "", unknown("+tracefile=x.vcd"), 4},
        {{"trace_bytes_without_a_value"}, " +trace+bytes", false, "", unknown("+trace+bytes"), 4},
        {{"junit_files"}, " +junit+files=r.xml", false, "", unknown("+junit+files=r.xml"), 4},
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
        {{"list_with_a_bad_plusarg"}, " +crc+sets=list +crc+random=x", false, "", not_a_set_count("x"), 4},
        {{"random_too_many"}, " +crc+random=1001", false, "", not_a_set_count("1001"), 4},
        {{"random_negative"}, " +crc+random=-1", false, "", not_a_set_count("-1"), 4},
        {{"seed_past_64_bits"}, " +crc+random=1 +crc+seed=18446744073709551616", false, "",
         "sim_crc32: +crc+seed= takes a whole number from 0 to 18446744073709551615, not '18446744073709551616'\n",
         4},
        {{"crc_misspelt"}, " +crc+set=CRC-8/SMBUS", false, "", unknown("+crc+set=CRC-8/SMBUS"), 4},
        // Ours in another case are ours too, refused with the spelling that works; the runtime's are left to it.
        {{"junit_in_capitals"}, " +JUNIT", false, "", in_lower_case("+JUNIT", "+junit"), 4},
        {{"locate_capitalised"}, " +Locate", false, "", in_lower_case("+Locate", "+locate"), 4},
        {{"trace_file_in_capitals"}, " +TRACE+FILE=x.vcd", false, "",
         in_lower_case("+TRACE+FILE=x.vcd", "+trace+file="), 4},
        {{"misspelt_in_capitals"}, " +Trace+Files=x.vcd", false, "", unknown("+Trace+Files=x.vcd"), 4},
        {{"crc_sets_capitalised"}, " +CRC+Sets=CRC-8/SMBUS", false, "",
         in_lower_case("+CRC+Sets=CRC-8/SMBUS", "+crc+sets="), 4},
    };
}

// The program in dir with arguments, its port the board's link, where nothing stands.
RunResult run_with(const ScratchDir& dir, const std::string& arguments) {
    return run_on_the_board(dir, SIM_CRC32_BINARY + arguments);
}

// The program's list of its plusargs, which ends the usage and the runtime's help: from its heading on, or "".
std::string plusargs_listed_in(const std::string& output) {
    const size_t heading = output.find("sim_crc32 plusargs:\n");
    return heading == std::string::npos ? "" : output.substr(heading);
}

class EndsBeforeAnyStage : public ::testing::TestWithParam<EndingCase> {};

// No data file and no board: a stage that ran would say "Can't open in file" and end with 255. What the list of
// plusargs says is checked by the PlusargsListed tests.
TEST_P(EndsBeforeAnyStage, WithItsTextAndStatus) {
    const EndingCase& c = GetParam();
    ScratchDir dir;
    const RunResult run = run_with(dir, c.arguments);
    std::string output = c.version_first ? version_line() : "";
    output += c.output;
    const std::string name = c.name;
    if (name == "help" || name == "usage_long" || name == "usage_short") {
        const std::string listed = plusargs_listed_in(run.output);
        EXPECT_NE(listed, "") << "no list of the plusargs";
        output += listed;
    }
    EXPECT_EQ(run.output, output);
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(run.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Cases, EndsBeforeAnyStage, ::testing::ValuesIn(ending_cases()), case_name<EndingCase>);

// The plusargs a list names, as spelt there ("+trace+bytes=N"): the first word of each line that starts with one.
std::vector<std::string> plusargs_named_in(const std::string& listed) {
    std::vector<std::string> names;
    size_t from = 0;
    while (from < listed.size()) {
        const size_t end = std::min(listed.find('\n', from), listed.size());
        const std::string line = listed.substr(from, end - from);
        if (line.rfind("  +", 0) == 0) names.push_back(line.substr(2, line.find(' ', 2) - 2));
        from = end + 1;
    }
    return names;
}

// The plusargs a refusal of an unknown one names: "this program takes A, B, ... and Z".
std::vector<std::string> plusargs_named_by_the_refusal(const std::string& errors) {
    const std::string takes = "this program takes ";
    const size_t at = errors.find(takes);
    if (at == std::string::npos) return {};
    std::string list = errors.substr(at + takes.size());
    list = list.substr(0, list.find('\n'));
    const size_t last = list.rfind(" and ");
    if (last != std::string::npos) list.replace(last, 5, ", ");
    std::vector<std::string> names;
    size_t from = 0;
    while (from <= list.size()) {
        const size_t comma = std::min(list.find(", ", from), list.size());
        names.push_back(list.substr(from, comma - from));
        from = comma + 2;
    }
    return names;
}

// A plusarg as the list spells it, with a value the program takes in place of its placeholder.
std::string with_a_value(const std::string& listed) {
    const size_t equals = listed.find('=');
    if (equals == std::string::npos) return listed;
    const std::string placeholder = listed.substr(equals + 1);
    const std::string name = listed.substr(0, equals + 1);
    if (placeholder == "N" || placeholder == "S") return name + "1";
    if (placeholder == "PATH") return name + "out/file";
    if (placeholder == "NAME,...") return name + "CRC-8/SMBUS,CRC-16/UMTS";
    ADD_FAILURE() << "a placeholder this test does not know: " << listed;
    return listed;
}

// A run that a plusarg lets start: without a data file the model stage ends it with 255.
void expect_started(const std::string& arguments) {
    ScratchDir dir;
    const RunResult run = run_with(dir, " " + arguments);
    EXPECT_EQ(run.output, "Can't open in file\n") << arguments;
    EXPECT_EQ(run.status, 255) << arguments << ": " << run.errors;
}

// The usage lists the plusargs the program takes, no more and no fewer: the same as a refusal names, and each,
// with a value in place of its placeholder, starts the run.
TEST(PlusargsListed, AreTheOnesTheProgramTakes) {
    ScratchDir dir;
    const std::vector<std::string> listed = plusargs_named_in(plusargs_listed_in(run_with(dir, " --help").output));
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed, plusargs_named_by_the_refusal(run_with(dir, " +trace+nonsense").errors));
    for (const std::string& plusarg : listed) expect_started(with_a_value(plusarg));
}

// The runtime's help ends with the same list as the usage.
TEST(PlusargsListed, TheSameAfterTheRuntimesHelp) {
    ScratchDir dir;
    const std::string listed = plusargs_listed_in(run_with(dir, " --help").output);
    ASSERT_NE(listed, "");
    EXPECT_EQ(plusargs_listed_in(run_with(dir, " +verilator+help").output), listed);
}

// A decimal number one more than digits.
std::string plus_one(std::string digits) {
    size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) return "1" + digits;
    ++digits[i - 1];
    return digits;
}

// Each range the list gives, "(LOW to HIGH)", is the one its plusarg takes: both ends start the run, and the
// values just outside them are refused before any stage.
TEST(PlusargsListed, EachRangeIsTheOneThePlusargTakes) {
    ScratchDir dir;
    const std::string listed = plusargs_listed_in(run_with(dir, " --help").output);
    const std::regex ranged(R"(\n  (\+[a-z+]+=)\S+ [^\n]*\((\d+) to (\d+)\))");
    int ranges = 0;
    for (auto it = std::sregex_iterator(listed.begin(), listed.end(), ranged); it != std::sregex_iterator(); ++it) {
        ++ranges;
        const std::string name = (*it)[1];
        const std::string low = (*it)[2];
        const std::string high = (*it)[3];
        expect_started(name + low);
        expect_started(name + high);
        const std::string below = low == "0" ? "-1" : std::to_string(std::stoull(low) - 1);
        for (const std::string& outside : {below, plus_one(high)}) {
            const RunResult run = run_with(dir, " " + name + outside);
            EXPECT_EQ(run.status, 4) << name << outside;
            EXPECT_NE(run.errors.find(name + " takes"), std::string::npos) << run.errors;
        }
    }
    EXPECT_GE(ranges, 2) << "the trace's byte count and the seed each give their range:\n" << listed;
}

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
        const RunResult run = run_with(dir, c.arguments);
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
    const RunResult run = run_with(dir, " +verilator+debug +verilator+seed+7");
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
