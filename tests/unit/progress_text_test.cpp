// The progress line's words at each width: the longest form that fits, never as far as the terminal's last column.
#include <gtest/gtest.h>

#include <string>

#include "report/progress_text.h"
#include "support/named_case.h"

namespace {

using Step = ProgressMoment::Step;

const ProgressMoment opening{Step::opening_break, 0, 51200, 0.2, 0};
// 23,552 bytes in 2.048 s: 11.5 KB/s, and 27,648 bytes left at that rate take 2.4 s.
const ProgressMoment sending{Step::data, 23552, 51200, 2.048, 0};
const char* const full_sending = "FPGA CRC32: 23,552 of 51,200 bytes sent, 11.5 KB/s, 2.4 s left";  // 62
const ProgressMoment first_byte{Step::data, 0, 51200, 0, 0};
const ProgressMoment closing{Step::closing_break, 51200, 51200, 0.1, 0};
const ProgressMoment waiting{Step::waiting, 51200, 51200, 0.4, 2};
const ProgressMoment answered{Step::finished, 51200, 51200, 0.1, 2};

struct WidthCase : NamedCase {
    ProgressMoment moment;
    int columns;
    const char* expected;
};

class ProgressText : public ::testing::TestWithParam<WidthCase> {};

TEST_P(ProgressText, IsTheLongestFormThatFits) {
    const WidthCase& c = GetParam();
    EXPECT_EQ(progress_text("FPGA CRC32", c.moment, c.columns), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, ProgressText,
    ::testing::Values(
        WidthCase{{"opening_unknown_width"}, opening, 0, "FPGA CRC32: sending the opening break"},
        WidthCase{{"opening_80"}, opening, 80, "FPGA CRC32: sending the opening break"},
        WidthCase{{"opening_38"}, opening, 38, "FPGA CRC32: sending the opening break"},
        WidthCase{{"opening_37"}, opening, 37, "FPGA CRC32: opening break"},
        WidthCase{{"opening_20_cut"}, opening, 20, "FPGA CRC32: opening"},
        WidthCase{{"sending_unknown_width"}, sending, 0, full_sending},
        WidthCase{{"sending_80"}, sending, 80, full_sending},
        WidthCase{{"sending_63"}, sending, 63, full_sending},
        WidthCase{{"sending_62"}, sending, 62, "FPGA CRC32: 23,552 of 51,200 bytes, 2.4 s left"},
        WidthCase{{"sending_50"}, sending, 50, "FPGA CRC32: 23,552 of 51,200 bytes, 2.4 s left"},
        WidthCase{{"sending_46"}, sending, 46, "FPGA CRC32: 23,552/51,200 bytes"},
        WidthCase{{"sending_31"}, sending, 31, "FPGA CRC32: 23,552"},
        WidthCase{{"sending_10_cut"}, sending, 10, "FPGA CRC3"},
        WidthCase{{"first_byte_80"}, first_byte, 80, "FPGA CRC32: 0 of 51,200 bytes sent"},
        WidthCase{{"first_byte_30"}, first_byte, 30, "FPGA CRC32: 0/51,200 bytes"},
        WidthCase{{"closing_50"}, closing, 50, "FPGA CRC32: sending the closing break"},
        WidthCase{{"closing_30"}, closing, 30, "FPGA CRC32: closing break"},
        WidthCase{{"waiting_50"}, waiting, 50, "FPGA CRC32: waiting for the result: 0.4 of 2 s"},
        WidthCase{{"waiting_40"}, waiting, 40, "FPGA CRC32: result: 0.4 of 2 s"},
        WidthCase{{"waiting_25"}, waiting, 25, "FPGA CRC32: 0.4 s"},
        WidthCase{{"answered_80"}, answered, 80, "FPGA CRC32: result after the closing break: 0.1 s"},
        WidthCase{{"answered_50"}, answered, 50, "FPGA CRC32: result after the closing break: 0.1 s"},
        WidthCase{{"answered_49"}, answered, 49, "FPGA CRC32: result after break: 0.1 s"},
        WidthCase{{"answered_30"}, answered, 30, "FPGA CRC32: result"}),
    case_name<WidthCase>);

// At every width from 1 to 100 columns no form reaches the last column, and a wider terminal never gets less.
TEST(ProgressTextAtEveryWidth, NeverReachesTheLastColumnAndGrowsWithTheWidth) {
    for (const ProgressMoment& moment : {opening, sending, first_byte, closing, waiting, answered}) {
        size_t before = 0;
        for (int columns = 1; columns <= 100; ++columns) {
            const std::string text = progress_text("FPGA CRC32", moment, columns);
            EXPECT_LE(text.size(), static_cast<size_t>(columns - 1)) << text;
            EXPECT_GE(text.size(), before) << "at " << columns << " columns: " << text;
            before = text.size();
        }
        EXPECT_EQ(progress_text("FPGA CRC32", moment, 100), progress_text("FPGA CRC32", moment, 0));
    }
}

}  // namespace
