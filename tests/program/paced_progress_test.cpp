// The progress line against a board at a real board's pace (104 clocks per bit): every step of each computation
// drawn while the program waits on the board, and a narrow terminal's shorter form. The board's simulation keeps
// a core busy for the whole run, so these tests are an executable of their own (paced_board_tests).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "program/real_board_pace.h"
#include "program/terminal_run.h"
#include "support/board_process.h"
#include "support/board_scratch.h"
#include "support/expected_output.h"
#include "support/scratch.h"
#include "support/test_data.h"

namespace {

// The steps of one computation's progress line, in the order they come.
enum class Step { opening_break, data, closing_break, waiting, finished };

// What follows "FPGA CRC32: " or "FPGA CRC16: ": '#' stands for a count of bytes as "23,552", '%' for a
// figure with one decimal as "11.5".
struct StepPattern {
    Step step;
    const char* pattern;
};

const StepPattern step_patterns[] = {
    {Step::opening_break, "sending the opening break"},
    {Step::data, "# of 51,200 bytes sent, % KB/s, % s left"},
    {Step::data, "# of 51,200 bytes sent"},  // before a rate can be told
    {Step::closing_break, "sending the closing break"},
    {Step::waiting, "waiting for the result: % of 2 s"},
    {Step::finished, "result after the closing break: % s"},
};

// Whether text is pattern, and the first count of bytes in it.
bool matches(const std::string& text, const char* pattern, int* count) {
    size_t at = 0;
    for (const char* p = pattern; *p != '\0'; ++p) {
        const size_t start = at;
        if (*p == '#') {
            while (at < text.size() && (isdigit(static_cast<unsigned char>(text[at])) || text[at] == ',')) ++at;
            if (at == start) return false;
            std::string digits = text.substr(start, at - start);
            digits.erase(std::remove(digits.begin(), digits.end(), ','), digits.end());
            *count = std::stoi(digits);
        } else if (*p == '%') {
            while (at < text.size() && isdigit(static_cast<unsigned char>(text[at]))) ++at;
            if (at == start || at + 2 > text.size() || text[at] != '.' ||
                !isdigit(static_cast<unsigned char>(text[at + 1]))) {
                return false;
            }
            at += 2;
        } else {
            if (at >= text.size() || text[at] != *p) return false;
            ++at;
        }
    }
    return at == text.size();
}

// One drawing of the line, as the screen showed it.
struct Drawn {
    int computation;    // 0 for the CRC-32, 1 for the CRC-16
    Step step;
    int bytes_sent;     // in the data step
    bool with_rate;     // in the data step: rate and time left shown
};

// What one piece of the screen between two returns shows; false for anything but a progress line.
bool parse_drawn(std::string piece, Drawn* drawn) {
    piece.erase(piece.find_last_not_of(' ') + 1);  // the spaces over a longer line before
    for (const int computation : {0, 1}) {
        const std::string name = computation == 0 ? "FPGA CRC32: " : "FPGA CRC16: ";
        if (piece.rfind(name, 0) != 0) continue;
        for (const StepPattern& pattern : step_patterns) {
            int count = 0;
            if (!matches(piece.substr(name.size()), pattern.pattern, &count)) continue;
            *drawn = {computation, pattern.step, count, std::string(pattern.pattern).find("KB/s") != std::string::npos};
            return true;
        }
    }
    return false;
}

// The board runs the gateware at the 104 clocks per bit of a real board's 12 MHz clock: simulating that takes
// a second or two for the data of one computation however fast the machine, and the line holds only a few
// KB, so the program waits on the board while it sends, and the line has to move while it waits.
TEST(Progress, ShowsEveryStepOfEachComputationOnATerminalAndIsClearedBeforeTheVerdict) {
    const std::vector<uint8_t> bytes = random_bytes(51200, 5);
    auto&& [dir, board] = BoardScratch(bytes, at_a_real_boards_pace);
    const TerminalRun run = run_with_stderr_on_a_terminal(dir.path(), dir.file("board"));

    const Pair expected = oracle_pair(bytes);
    EXPECT_EQ(run.output, complete_run(expected, expected, expected)) << "standard output is never touched";
    EXPECT_EQ(run.status, 0);
    // The screen, cut at every return to the start of the line: progress lines, blanks that clear them, and
    // last the verdict, on a line of its own.
    const std::vector<std::string> pieces = drawings(run.screen);
    EXPECT_EQ(pieces.back().rfind("sim_crc32: all three stages agree: ", 0), 0u) << run.screen;
    EXPECT_EQ(pieces.back().find('\n'), pieces.back().size() - 1) << "the verdict is the one line left";
    ASSERT_GE(pieces.size(), 2u) << run.screen;
    EXPECT_EQ(pieces[pieces.size() - 2].find_first_not_of(' '), std::string::npos)
        << "the line is cleared before the verdict";

    std::vector<Drawn> drawn;
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        if (pieces[i].find_first_not_of(' ') == std::string::npos) {
            // Spaces that clear the line: each computation's line goes before the next begins.
            if (!drawn.empty() && drawn.back().computation == 0) {
                EXPECT_EQ(static_cast<int>(drawn.back().step), static_cast<int>(Step::finished)) << "CRC-32's line cleared before its end";
            }
            continue;
        }
        Drawn one{};
        EXPECT_TRUE(parse_drawn(pieces[i], &one)) << "not a progress line: " << pieces[i];
        if (!drawn.empty() && one.computation == drawn.back().computation) {
            EXPECT_GE(static_cast<int>(one.step), static_cast<int>(drawn.back().step)) << "steps out of order at: " << pieces[i];
            if (one.step == Step::data && drawn.back().step == Step::data) {
                EXPECT_GE(one.bytes_sent, drawn.back().bytes_sent) << pieces[i];
            }
        } else {
            EXPECT_EQ(static_cast<int>(one.step), static_cast<int>(Step::opening_break)) << "a computation's first line: " << pieces[i];
        }
        drawn.push_back(one);
    }
    for (const int computation : {0, 1}) {
        SCOPED_TRACE(computation == 0 ? "FPGA CRC32" : "FPGA CRC16");
        int seen[5] = {0, 0, 0, 0, 0};
        bool first_data = true, started_at_zero = false, moved_while_sending = false, ended_at_total = false;
        for (const Drawn& one : drawn) {
            if (one.computation != computation) continue;
            ++seen[static_cast<int>(one.step)];
            if (one.step != Step::data) continue;
            if (first_data) started_at_zero = one.bytes_sent == 0;
            first_data = false;
            moved_while_sending |= one.bytes_sent > 0 && one.bytes_sent < 51200 && one.with_rate;
            ended_at_total = one.bytes_sent == 51200;
        }
        for (const StepPattern& pattern : step_patterns) {
            EXPECT_GT(seen[static_cast<int>(pattern.step)], 0) << "never drawn: " << pattern.pattern << "\n"
                                                                << run.screen;
        }
        EXPECT_TRUE(started_at_zero) << run.screen;
        EXPECT_TRUE(moved_while_sending) << "no count between 0 and 51,200, with rate and time left\n" << run.screen;
        EXPECT_TRUE(ended_at_total) << "the data's last count is 51,200 of 51,200\n" << run.screen;
    }
}

// On a terminal of 50 columns every drawing takes the form that fits in 49, so that none wraps and leaves a
// fragment behind; the blanks that clear it are no wider either.
TEST(Progress, FitsANarrowTerminalWithoutWrapping) {
    const std::vector<uint8_t> bytes = random_bytes(51200, 7);
    auto&& [dir, board] = BoardScratch(bytes, at_a_real_boards_pace);
    TerminalSetting setting;
    setting.columns = 50;
    const TerminalRun run = run_with_stderr_on_a_terminal(dir.path(), dir.file("board"), setting);

    const Pair expected = oracle_pair(bytes);
    EXPECT_EQ(run.output, complete_run(expected, expected, expected));
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> pieces = drawings(run.screen);
    ASSERT_GE(pieces.size(), 2u) << run.screen;
    for (size_t i = 0; i + 1 < pieces.size(); ++i) EXPECT_LE(pieces[i].size(), 49u) << pieces[i];
    EXPECT_EQ(pieces.back().rfind("sim_crc32: all three stages agree: ", 0), 0u) << run.screen;
    for (const char* computation : {"FPGA CRC32: ", "FPGA CRC16: "}) {
        SCOPED_TRACE(computation);
        // The data's last drawing, in the shorter form.
        EXPECT_NE(run.screen.find(std::string("\r") + computation + "51,200 of 51,200 bytes, 0.0 s left"),
                  std::string::npos) << run.screen;
        int waited = 0;
        EXPECT_NE(std::find_if(pieces.begin(), pieces.end(), [&](const std::string& piece) {
                      return piece.rfind(computation, 0) == 0 &&
                             matches(piece.substr(12), "result after the closing break: % s", &waited);
                  }), pieces.end()) << run.screen;
    }
}

}  // namespace
