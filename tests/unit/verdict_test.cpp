// The verdict: which stages are held against the reference, the words of a difference, and the status.
#include <gtest/gtest.h>

#include <string>

#include "crc_parameters.h"
#include "report/verdict.h"
#include "support/named_case.h"

namespace {

// Results that agree, as a sound engine gives them: the CRC-16 in the upper half, the lower half 0.
constexpr uint32_t sound_crc32 = 0x022CE588u;
constexpr uint32_t sound_crc16 = 0x05180000u;

struct VerdictCase : NamedCase {
    Stage stage;  // the one computation that gives another value
    Crc crc;
    uint32_t value;
    const char* line;
    int status;
};

class VerdictWords : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(VerdictWords, NameWhatDiffersAsTheReportsShowIt) {
    const VerdictCase& c = GetParam();
    Verdict verdict;
    verdict.model_covered(crc_byte_limit);
    for (const Stage stage : {Stage::model, Stage::reference, Stage::fpga}) {
        verdict.result(stage, Crc::crc32, sound_crc32);
        verdict.result(stage, Crc::crc16, sound_crc16);
    }
    verdict.result(c.stage, c.crc, c.value);
    EXPECT_EQ(verdict.line(), c.line);
    EXPECT_EQ(verdict.status(), c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VerdictWords,
    ::testing::Values(
        VerdictCase{{"agreement"}, Stage::fpga, Crc::crc16, sound_crc16,
                    "all three stages agree: CRC32 = 022CE588, CRC16 = 0518", status_agreement},
        VerdictCase{{"crc32_differs"}, Stage::fpga, Crc::crc32, 0x022CE589u,
                    "the FPGA stage's CRC32 022CE589 differs from the reference's 022CE588", status_mismatch},
        VerdictCase{{"crc16_shown_half_differs"}, Stage::fpga, Crc::crc16, 0x05190000u,
                    "the FPGA stage's CRC16 0519 differs from the reference's 0518", status_mismatch},
        // The report shows 0518 for both: the words name the whole register.
        VerdictCase{{"crc16_hidden_half_differs"}, Stage::fpga, Crc::crc16, 0x05180001u,
                    "the FPGA stage's CRC16 register 05180001 differs from the reference's 05180000", status_mismatch},
        VerdictCase{{"crc16_both_halves_differ"}, Stage::fpga, Crc::crc16, 0x05198000u,
                    "the FPGA stage's CRC16 0519 differs from the reference's 0518", status_mismatch},
        VerdictCase{{"model_crc16_hidden_half_differs"}, Stage::model, Crc::crc16, 0x0518FFFFu,
                    "the model stage's CRC16 register 0518FFFF differs from the reference's 05180000", status_mismatch}),
    case_name<VerdictCase>);

}  // namespace
