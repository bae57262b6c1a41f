// The verdict: which stages are held against the reference, the words of a difference, and the status.
#include <gtest/gtest.h>

#include <string>

#include "crc/crc_parameters.h"
#include "report/verdict.h"
#include "support/named_case.h"

namespace {

// Results that agree, as a sound engine gives them: the CRC-16 in the upper half, the lower half 0.
constexpr uint32_t sound_crc32 = 0x022CE588u;
constexpr uint32_t sound_crc16 = 0x05180000u;
// A computation over the whole data file, which gave the value recorded with it.
const CrcOutcome whole = CrcOutcome::result(crc_byte_limit);

// Each case is an aggregate: the inner braces fill the NamedCase base, and the members follow in
// the order declared here, so moving or inserting one shifts the values of every case below.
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
    RunRecord record;
    // Made while the record is still empty and asked only once the results are in, so the
    // expectations hold only if the verdict reads the record at the time of the call.
    const Verdict verdict(record);
    record.model_covered(crc_byte_limit);
    for (const Stage stage : {Stage::model, Stage::reference, Stage::fpga}) {
        record.computed(stage, Crc::crc32, whole, sound_crc32);
        record.computed(stage, Crc::crc16, whole, sound_crc16);
    }
    // Records one computation a second time, and the later result has to replace the sound one.
    // The agreement case writes the same value again, so it needs no branch of its own.
    record.computed(c.stage, c.crc, whole, c.value);
    EXPECT_EQ(verdict.line(), c.line);
    EXPECT_EQ(verdict.status(), c.status);
}

// A difference in the upper half is told in four digits even if the lower half differs too:
// 05198000 against 05180000 reads 0519 and 0518. Only with equal upper halves do the words give
// all eight digits, as for 0518FFFF.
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

namespace {

// A further set: named in the verdict by its label, in its own width, its failures among the missing.
struct FurtherCase : NamedCase {
    Computation set;
    Stage stage;  // the one computation of the further set that gives another value, or none
    // When false, the computation is recorded as a failure and the value of the case is not used.
    bool produced;
    uint32_t value;
    const char* line;
    int status;
};

// The polynomial is aligned to the top of the 32 bits: 1021 of width 16 is passed as 10210000, 07
// of width 8 as 07000000. Fields not set here keep their defaults; the random case expects its
// init to show as 00000000.
Computation further(const char* name, int width, uint32_t poly, bool random) {
    Computation set;
    set.name = name;
    set.width = width;
    set.poly = poly;
    set.random = random;
    return set;
}

class FurtherSetWords : public ::testing::TestWithParam<FurtherCase> {};

TEST_P(FurtherSetWords, CoverEverySet) {
    const FurtherCase& c = GetParam();
    RunRecord record;
    const Verdict verdict(record);
    record.add(c.set);
    // Fatal, because the next line indexes the third element. The record already holds CRC32 and
    // CRC16 as sets 0 and 1, so the added one gets id 2.
    ASSERT_EQ(record.sets().size(), 3u);
    EXPECT_EQ(record.sets()[2].id, 2);
    record.model_covered(crc_byte_limit);
    for (const Stage stage : {Stage::model, Stage::reference, Stage::fpga}) {
        record.computed(stage, Crc::crc32, whole, sound_crc32);
        record.computed(stage, Crc::crc16, whole, sound_crc16);
        record.computed(stage, 2, whole, 0x31C30000u);
    }
    if (c.produced) {
        record.computed(c.stage, 2, whole, c.value);
    } else {
        // The failure has to displace the sound result recorded in the loop. The 0 passed with it
        // must not count as a differing value: the case expects status_no_result, not a mismatch.
        record.computed(c.stage, 2, CrcOutcome::failure(FailureLine::fpga_result, Cause(CauseKind::no_answer, "no answer")),
                        0);
    }
    EXPECT_EQ(verdict.line(), c.line);
    EXPECT_EQ(verdict.status(), c.status);
    // A set without a result does not agree either, so this is false for both a mismatch and a
    // failure, while set 0 stays unaffected.
    EXPECT_EQ(verdict.agrees(2), c.status == status_agreement);
    EXPECT_TRUE(verdict.agrees(0));
    const std::vector<Computation> located = verdict.sets_to_locate();
    // Only a mismatch leaves something to locate; a missing result gives no second value to
    // compare, so the list stays empty.
    EXPECT_EQ(located.size(), c.status == status_mismatch ? 1u : 0u);
    if (!located.empty()) {
        EXPECT_EQ(located[0].id, 2);
    }
}

// The width decides what counts as hidden: 31C30001 in a 16-bit set differs only below the width
// and is told as a register, while 31C30008 in a 32-bit set is an ordinary difference in eight
// digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, FurtherSetWords,
    ::testing::Values(
        FurtherCase{{"agreement"}, further("CRC-16/XMODEM", 16, 0x10210000u, false), Stage::fpga, true, 0x31C30000u,
                    "all three stages agree: CRC32 = 022CE588, CRC16 = 0518, and so does the further parameter set",
                    status_agreement},
        FurtherCase{{"named_set_differs"}, further("CRC-16/XMODEM", 16, 0x10210000u, false), Stage::fpga, true,
                    0x31C40000u, "the FPGA stage's CRC-16/XMODEM 31C4 differs from the reference's 31C3",
                    status_mismatch},
        FurtherCase{{"below_the_width"}, further("CRC-16/XMODEM", 16, 0x10210000u, false), Stage::model, true,
                    0x31C30001u,
                    "the model stage's CRC-16/XMODEM register 31C30001 differs from the reference's 31C30000",
                    status_mismatch},
        FurtherCase{{"random_set_named_with_its_parameters"}, further("random 1", 32, 0x1A2B3C4Du, true),
                    Stage::model, true, 0x31C30008u,
                    "the model stage's random 1 (poly 1A2B3C4D, init 00000000) 31C30008 differs from the "
                    "reference's 31C30000",
                    status_mismatch},
        FurtherCase{{"without_a_result"}, further("CRC-8/SMBUS", 8, 0x07000000u, false), Stage::fpga, false, 0,
                    "no FPGA CRC-8/SMBUS: Can't read FPGA result", status_no_result}),
    case_name<FurtherCase>);

}  // namespace
