// The gateware clocked by its rising edges alone, as the virtual board clocks it: on the installed Verilator the
// design so clocked runs clock for clock as when both edges are evaluated, and no signal but clk changes on a
// falling edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Vcrc_board_104.h"
#include "Vcrc_board_104___024root.h"
#include "Vcrc_board_3.h"
#include "Vcrc_board_3___024root.h"
#include "gateware/gateware_cases.h"
#include "support/scratch.h"
#include "support/test_data.h"
#include "support/vcd_reader.h"
#include "verilator_runtime/own_context.h"
#include "virtual_board/simulation/board_simulation.h"
#include "virtual_board/simulation/rising_edge.h"

namespace {

struct EdgeCounts {
    uint64_t clocks = 0;
    uint64_t falling_changes = 0;  // clocks whose falling edge changed an output
    uint64_t mismatches = 0;       // clocks after which the two models drove different outputs
};
EdgeCounts counts;

// The design twice behind the simulated line: evaluated on both edges of every clock, and on its rising edges
// alone. The host's side hears the first; after every clock the second must drive the same outputs.
template <class Model>
class EdgesLockstep final : public BoardSimulation {
  public:
    explicit EdgesLockstep(int clocks_per_bit)
        : BoardSimulation(clocks_per_bit), both_(both_context_.get(), "TOP"), rising_(rising_context_.get(), "TOP") {
        for (Model* model : {&both_, &rising_}) {
            model->rx = 1;
            model->rts_n = 0;
            model->clk = 0;
            model->eval();
        }
    }

  private:
    void run_to(uint64_t until, bool rx) override {
        for (Model* model : {&both_, &rising_}) {
            model->rx = rx;
            model->rts_n = rts_n();
        }
        for (uint64_t now = clocks(); now < until; ++now) {
            both_.clk = 1;
            both_.eval();
            const uint8_t tx = both_.tx;
            const uint8_t cts_n = both_.cts_n;
            both_.clk = 0;
            both_.eval();
            rising_edge(rising_);
            ++counts.clocks;
            if (both_.tx != tx || both_.cts_n != cts_n) ++counts.falling_changes;
            if (rising_.tx != tx || rising_.cts_n != cts_n) ++counts.mismatches;
            decode_tx(tx != 0);
        }
    }
    bool cts_n() const override { return both_.cts_n != 0; }

    OwnContext both_context_;
    OwnContext rising_context_;
    Model both_;
    Model rising_;
};

std::vector<BoardDesign> lockstep_designs() {
    // The cases of millions of clocks at 3 clocks per bit only: at 104 they would take a minute in lockstep.
    return {{"lockstep_at_104", 104, true, false, [] { return std::make_unique<EdgesLockstep<Vcrc_board_104>>(104); }},
            {"lockstep_at_3", 3, true, true, [] { return std::make_unique<EdgesLockstep<Vcrc_board_3>>(3); }}};
}

class RisingEdgesAlone : public ::testing::TestWithParam<GatewareRun> {};

TEST_P(RisingEdgesAlone, RunClockForClockAsBothEdges) {
    counts = {};
    run_gateware_case(GetParam());
    EXPECT_GT(counts.clocks, 0u);
    EXPECT_EQ(counts.falling_changes, 0u) << "a falling edge changed tx or cts_n";
    EXPECT_EQ(counts.mismatches, 0u) << "clocked by its rising edges alone, the design drove other outputs";
}

INSTANTIATE_TEST_SUITE_P(Cases, RisingEdgesAlone, ::testing::ValuesIn(gateware_runs(lockstep_designs())),
                         gateware_run_name);

// The signals' names by their VCD codes (the last of a code's aliases), the codes by every name, and for each
// code the times at which it changed and the values it took (a vector's as its binary digits).
struct Changes {
    std::map<std::string, std::string> name;
    std::map<std::string, std::string> code;
    std::map<std::string, std::vector<uint64_t>> times;
    std::map<std::string, std::vector<std::string>> values;
    // Every signal by its whole name as GTKWave writes it: scopes, name and range (TOP.crc_board.poly[31:0]).
    std::set<std::string> whole_names;

    // The code of the signal of that name, or "" when the trace has none.
    std::string code_of(const std::string& signal) const {
        const auto found = code.find(signal);
        return found == code.end() ? "" : found->second;
    }
};

Changes read_changes(const std::string& vcd_path) {
    Changes changes;
    uint64_t now = 0;
    VcdEvents events;
    events.signal = [&](const std::string& code, const std::string& whole, const std::string& name,
                        const std::string& range) {
        changes.name[code] = name;
        changes.code.emplace(name, code);
        changes.whole_names.insert(whole + range);
    };
    events.time = [&](uint64_t time) { now = time; };
    events.change = [&](const std::string& code, const std::string& value) {
        changes.times[code].push_back(now);
        changes.values[code].push_back(value);
    };
    read_vcd_file(vcd_path, events);
    return changes;
}

// The traced board (both edges, one dump after each) through an exchange: its trace, read back, shows every
// design signal changing at rising edges (odd times) alone, and clk at falling edges (even times) too.
class FallingEdge : public ::testing::TestWithParam<int> {};

TEST_P(FallingEdge, ChangesNoSignalButClk) {
    ScratchDir dir;
    const std::string fst = dir.file("board.fst");
    uint64_t clocks = 0;
    {
        const std::unique_ptr<BoardSimulation> board = BoardSimulation::make(GetParam(), fst);
        board->send_break(20);
        for (const uint8_t b : crc32_set.header) board->send_byte(b);
        for (const uint8_t b : {0x31, 0x32, 0x33}) board->send_byte(b);
        board->send_break(20);
        board->wait_for_bytes(4, 200);
        ASSERT_EQ(board->take_received().size(), 4u) << "the board did not answer";
        clocks = board->clocks();
    }
    const std::string vcd = dir.file("board.vcd");
    ASSERT_EQ(std::system((std::string(FST2VCD_EXECUTABLE) + " " + fst + " > " + vcd).c_str()), 0);
    const Changes changes = read_changes(vcd);
    ASSERT_FALSE(changes.name.empty()) << "no signals in " << vcd;
    size_t clk_falls = 0;
    size_t design_changes = 0;
    for (const auto& [code, times] : changes.times) {
        const std::string& name = changes.name.at(code);
        for (const uint64_t time : times) {
            if (time == 0) continue;
            if (name == "clk") {
                if (time % 2 == 0) ++clk_falls;
                continue;
            }
            ++design_changes;
            EXPECT_EQ(time % 2, 1u) << name << " changed on the falling edge at " << time;
        }
    }
    EXPECT_GE(clk_falls, clocks) << "the trace lacks falling edges";
    EXPECT_GT(design_changes, 100u);
}

INSTANTIATE_TEST_SUITE_P(Settings, FallingEdge, ::testing::Values(3, 104));

// The trace counts the exchanges and, in each, the data bytes received: a data byte's place in the data is where
// data_bytes becomes that place plus one, at the byte's rx_strobe, and the count starts again at the next header.
TEST(TraceCounts, CountTheExchangesAndEachOnesDataBytesAsTheyArrive) {
    ScratchDir dir;
    const std::string fst = dir.file("board.fst");
    const std::vector<size_t> lengths{300, 7};
    {
        const std::unique_ptr<BoardSimulation> board = BoardSimulation::make(3, fst);
        for (const size_t length : lengths) {
            board->send_break(20);
            for (const uint8_t b : crc32_set.header) board->send_byte(b);
            for (const uint8_t b : random_bytes(length, 5)) board->send_byte(b);
            board->send_break(20);
            board->wait_for_bytes(4, 200);
            ASSERT_EQ(board->take_received().size(), 4u) << "the board did not answer";
        }
    }
    const std::string vcd = dir.file("board.vcd");
    ASSERT_EQ(std::system((std::string(FST2VCD_EXECUTABLE) + " " + fst + " > " + vcd).c_str()), 0);
    const Changes changes = read_changes(vcd);
    const std::string exchange = changes.code_of("exchange");
    const std::string data_bytes = changes.code_of("data_bytes");
    const std::string strobe = changes.code_of("rx_strobe");
    ASSERT_FALSE(exchange.empty() || data_bytes.empty() || strobe.empty()) << "no counts in " << vcd;

    auto number = [](const std::string& binary) { return std::stoull(binary, nullptr, 2); };
    std::vector<uint64_t> exchanges;
    for (const std::string& value : changes.values.at(exchange)) exchanges.push_back(number(value));
    EXPECT_EQ(exchanges, (std::vector<uint64_t>{0, 1, 2}));
    std::vector<uint64_t> expected{0};  // from configuration; then each exchange's header sets it to 0 again
    for (size_t e = 0; e < lengths.size(); ++e) {
        if (e > 0) expected.push_back(0);
        for (uint64_t n = 1; n <= lengths[e]; ++n) expected.push_back(n);
    }
    std::vector<uint64_t> counted;
    for (const std::string& value : changes.values.at(data_bytes)) counted.push_back(number(value));
    EXPECT_EQ(counted, expected);

    // Each count goes up on the rising edge after the byte's strobe.
    const std::vector<uint64_t>& strobes = changes.times.at(strobe);
    const std::vector<std::string>& strobe_values = changes.values.at(strobe);
    std::vector<uint64_t> strobe_rises;
    for (size_t i = 0; i < strobes.size(); ++i) {
        if (strobe_values[i] == "1") strobe_rises.push_back(strobes[i]);
    }
    const std::vector<uint64_t>& count_times = changes.times.at(data_bytes);
    for (size_t i = 1; i < count_times.size(); ++i) {
        if (counted[i] == 0) continue;
        const bool after_a_strobe =
            std::find(strobe_rises.begin(), strobe_rises.end(), count_times[i] - 2) != strobe_rises.end();
        EXPECT_TRUE(after_a_strobe) << "data_bytes became " << counted[i] << " at " << count_times[i]
                                    << ", one clock after no strobe";
    }
}

// The signals of a GTKWave save file, as it names them (an alias's after its braces), and its window's size.
struct SaveFile {
    std::vector<std::string> signals;
    int width = 0;
    int height = 0;
};

SaveFile read_save_file(const std::string& path) {
    std::ifstream in(path);
    SaveFile save;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("[size] ", 0) == 0) std::istringstream(line.substr(7)) >> save.width >> save.height;
        if (line.empty() || std::string("[*@-").find(line[0]) != std::string::npos) continue;
        if (line[0] == '+') line = line.substr(line.find("} ") + 2);
        save.signals.push_back(line);
    }
    return save;
}

// The board's save file shows signals that its trace has, the engine's registers and the counts among them, and
// both save files open a window that fits a 1366x768 screen.
TEST(SaveFiles, ShowTheTracesSignalsInAWindowThatFitsASmallScreen) {
    ScratchDir dir;
    const std::string fst = dir.file("board.fst");
    {
        const std::unique_ptr<BoardSimulation> board = BoardSimulation::make(3, fst);
        board->send_break(20);
    }
    const std::string vcd = dir.file("board.vcd");
    ASSERT_EQ(std::system((std::string(FST2VCD_EXECUTABLE) + " " + fst + " > " + vcd).c_str()), 0);
    const Changes changes = read_changes(vcd);
    const SaveFile board = read_save_file(BOARD_SAVE_FILE);
    for (const std::string& signal : board.signals) {
        EXPECT_EQ(changes.whole_names.count(signal), 1u) << signal << " is not in the board's trace";
    }
    for (const char* wanted : {"TOP.crc_board.engine.busy", "TOP.crc_board.engine.bit_count[2:0]",
                               "TOP.crc_board.engine.shift[7:0]", "TOP.crc_board.counts.data_bytes[31:0]",
                               "TOP.crc_board.counts.exchange[31:0]"}) {
        EXPECT_NE(std::find(board.signals.begin(), board.signals.end(), wanted), board.signals.end())
            << wanted << " is not shown";
    }
    for (const SaveFile& save : {board, read_save_file(MODEL_SAVE_FILE)}) {
        EXPECT_GT(save.width, 0);
        EXPECT_LE(save.width, 1366);
        EXPECT_GT(save.height, 0);
        EXPECT_LE(save.height, 768);
    }
}

}  // namespace
