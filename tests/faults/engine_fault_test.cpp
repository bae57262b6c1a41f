// Each planted engine fault of engine_faults.tsv, run by the program against a virtual board (or by the lockstep
// test), is caught by what the table names, and the run's two sets miss it wherever the table says so.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/board_process.h"
#include "support/program_run.h"
#include "support/scratch.h"
#include "support/test_data.h"

namespace {

struct EngineFault {
    std::string name;
    std::string catcher;  // run, random, sets=NAME or lockstep=TEST
    std::string file;     // the file it is planted in
    std::string what;
};

// A case's name in GoogleTest's messages.
void PrintTo(const EngineFault& fault, std::ostream* out) { *out << fault.name; }

// The table's faults, each from the first of its lines.
std::vector<EngineFault> read_faults() {
    std::ifstream table(ENGINE_FAULTS_TABLE);
    std::vector<EngineFault> faults;
    std::string line;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
        if (fields.size() != 6) continue;  // plant_fault.py, which the build runs first, refuses such a table
        if (!faults.empty() && faults.back().name == fields[0]) continue;
        faults.push_back({fields[0], fields[1], fields[2], fields[5]});
    }
    return faults;
}

// Whether a further set's line (sim_crc32: set 3 of 18, random 1 (width 32, …): model …, FPGA …: differ) that
// names the set with its words says that the set differs.
bool a_line_says_it_differs(const std::string& errors, const std::string& words) {
    std::stringstream lines(errors);
    for (std::string line; std::getline(lines, line);) {
        const std::string end = ": differ";
        const bool ends_so = line.size() > end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0;
        if (line.rfind("sim_crc32: set ", 0) == 0 && line.find(words) != std::string::npos && ends_so) return true;
    }
    return false;
}

// The seed of +crc+random=16's sets, fixed so that the test runs the same sets every time.
constexpr const char* random_seed = "1";

class EngineFaults : public ::testing::TestWithParam<EngineFault> {
  protected:
    // The program (the faulty one for a fault in the model) in a scratch directory, against a board just started
    // (the faulty one for a fault in the RTL), with arguments.
    RunResult run(const std::string& arguments) {
        const EngineFault& fault = GetParam();
        const bool in_rtl = fault.file.rfind("rtl/", 0) == 0;
        const std::string built = std::string(ENGINE_FAULTS_DIR) + "/" + fault.name;
        BoardProcess board(BoardProcess::Binary{in_rtl ? built + "/virtual_board" : VIRTUAL_BOARD_BINARY},
                           scratch_.file("board"));
        const std::string program = in_rtl ? SIM_CRC32_BINARY : built + "/sim_crc32";
        return run_in(scratch_.path(), "env SIM_CRC32_PORT='" + scratch_.file("board") + "' SIM_CRC32_LOCK_DIR='" +
                                           scratch_.file("locks") + "' " + program + arguments);
    }

    void SetUp() override {
        scratch_.write("rand10mb.bin", random_bytes(51200, 30));
        ASSERT_EQ(mkdir(scratch_.file("locks").c_str(), 0755), 0);
    }

    ScratchDir scratch_;
};

TEST_P(EngineFaults, AreCaughtByWhatTheTableNames) {
    const EngineFault& fault = GetParam();
    const std::string built = std::string(ENGINE_FAULTS_DIR) + "/" + fault.name;
    ASSERT_EQ(text_of_file(built + "/planted"), "planted\n") << fault.name << " (" << fault.what << ") in " << fault.file;

    const RunResult plain = run("");
    if (fault.catcher == "run") {
        EXPECT_EQ(plain.status, 2) << "the run missed " << fault.what << ":\n" << plain.output << plain.errors;
        EXPECT_NE(plain.errors.find(" differs from the reference's"), std::string::npos) << plain.errors;
        return;
    }
    // Every other catcher is needed only because the run's two sets miss the fault.
    EXPECT_EQ(plain.status, 0) << "the run itself catches " << fault.what << ":\n" << plain.output << plain.errors;
    EXPECT_EQ(plain.errors.rfind("sim_crc32: all three stages agree: ", 0), 0u) << plain.errors;

    if (fault.catcher.rfind("lockstep=", 0) == 0) {
        const std::string test = fault.catcher.substr(9);
        const RunResult lockstep = run_in(scratch_.path(), "env CRC32_LOCKSTEP_SEED=1 " + built +
                                                               "/lockstep_tests --gtest_filter='" + test + "'");
        EXPECT_NE(lockstep.output.find("[  FAILED  ] " + test), std::string::npos)
            << test << " missed " << fault.what << ":\n" << lockstep.output;
        EXPECT_NE(lockstep.output.find("engines differ after evaluation "), std::string::npos) << lockstep.output;
        EXPECT_NE(lockstep.status, 0);
        EXPECT_NE(lockstep.output.find("engines differ after evaluation "), std::string::npos) << lockstep.output;
    } else if (fault.catcher == "random") {
        const RunResult random = run(std::string(" +crc+random=16 +crc+seed=") + random_seed);
        EXPECT_EQ(random.status, 2) << "16 random sets missed " << fault.what << ":\n" << random.errors;
        EXPECT_TRUE(a_line_says_it_differs(random.errors, ", random ")) << random.errors;
    } else if (fault.catcher.rfind("sets=", 0) == 0) {
        const std::string set = fault.catcher.substr(5);
        const RunResult named = run(" +crc+sets=" + set);
        EXPECT_EQ(named.status, 2) << set << " missed " << fault.what << ":\n" << named.errors;
        EXPECT_TRUE(a_line_says_it_differs(named.errors, ", " + set + " (")) << set << ":\n" << named.errors;
    } else {
        FAIL() << fault.name << ": no such catcher as " << fault.catcher;
    }
}

INSTANTIATE_TEST_SUITE_P(Planted, EngineFaults, ::testing::ValuesIn(read_faults()),
                         [](const ::testing::TestParamInfo<EngineFault>& info) { return info.param.name; });

// The table is read whole: every fault of it is a case above, and none lacks its catcher or its reason.
TEST(EngineFaultTable, NamesACatcherAndAReasonForEveryFault) {
    const std::vector<EngineFault> faults = read_faults();
    EXPECT_GE(faults.size(), 2u);
    for (const EngineFault& fault : faults) {
        EXPECT_NE(fault.catcher, "-") << fault.name;
        EXPECT_NE(fault.what, "-") << fault.name;
        EXPECT_FALSE(fault.what.empty()) << fault.name;
    }
}

}  // namespace
