// The board's search over boards modelled here: faults tied to values and to positions, failures, an unsteady line.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "crc/crc_parameters.h"
#include "diagnosis/board_search.h"
#include "stages/cpp_crc32.h"
#include "support/named_case.h"
#include "support/test_data.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int total = crc_byte_limit;

// A board as the table models it: what it computes of the exchange's data bytes from its start value.
struct ModelledBoard {
    enum class Fault {
        drops,       // loses every data byte of value (tied to the data's values)
        flips_at,    // inverts bit 0 of the data byte at position in each exchange (tied to the position)
        low_bit,     // inverts bit 0 of every result
        drops_from_its_own_start,  // drops as above, and starts from its parameter set's value, not the header's
        sound,       // computes right
        carries,     // never loads the header's start value: goes on from its register after the exchange before
        drops_first_load_ignored,  // drops as above, its first exchange from its reset value, FFFFFFFF
    };
    Fault fault;
    int value;
    mutable uint32_t last = 0xFFFFFFFFu;  // carries: the register as the exchange before left it
    mutable int exchanges = 0;

    uint32_t answer(uint32_t start, const Bytes& exchanged, uint32_t poly) const {
        uint32_t h = start;
        if (fault == Fault::drops_from_its_own_start) h = poly == crc32_poly ? crc32_init : crc16_init;
        if (fault == Fault::carries || (fault == Fault::drops_first_load_ignored && exchanges == 0)) h = last;
        ++exchanges;
        for (size_t at = 0; at < exchanged.size(); ++at) {
            const bool drops = fault == Fault::drops || fault == Fault::drops_from_its_own_start ||
                               fault == Fault::drops_first_load_ignored;
            if (drops && exchanged[at] == value) continue;
            const bool flipped = fault == Fault::flips_at && static_cast<int>(at) == value;
            h = cpp_crc_byte(h, flipped ? exchanged[at] ^ 1 : exchanged[at], poly);
        }
        last = h;
        return fault == Fault::low_bit ? h ^ 1u : h;
    }
};

// Random data whose only byte of value sits at at.
Bytes data_with_one(int value, int at) {
    Bytes data = random_bytes(total, 31);
    for (uint8_t& byte : data) {
        if (byte == value) byte = static_cast<uint8_t>(value + 1);
    }
    data[static_cast<size_t>(at)] = static_cast<uint8_t>(value);
    return data;
}

// The data for a board: for one that drops a value, with that value first at culprit.
Bytes data_for(const ModelledBoard& board, int culprit) {
    const bool drops = board.fault == ModelledBoard::Fault::drops ||
                       board.fault == ModelledBoard::Fault::drops_from_its_own_start;
    return drops ? data_with_one(board.value, culprit) : random_bytes(total, 31);
}

// A search against board, with every exchange checked and counted; after a failure at exchange fail_at (from 1),
// that exchange's answer is this failure.
struct SearchRun {
    FpgaSearch search;
    long bytes_probed = 0;
    std::vector<int> shown;
};

SearchRun run_search(const Bytes& data, uint32_t init, uint32_t poly, const ModelledBoard& board, int fail_at = 0,
               BoardAnswer::Kind failure = BoardAnswer::Kind::failed, int unsteady_at = 0,
               uint32_t stage_damage = 0) {
    const std::vector<uint32_t> reference = cpp_crc_registers(data, init, poly);
    const uint32_t answer = board.answer(init, data, poly) ^ stage_damage;
    SearchRun run;
    int exchanges = 0;
    const BoardProbe probe = [&](uint32_t start, int from, int to) {
        ++exchanges;
        EXPECT_LE(0, from);
        EXPECT_LT(from, to);
        EXPECT_LE(to, total);
        EXPECT_EQ(start, reference[static_cast<size_t>(from)]) << "the header carries the reference's register";
        run.bytes_probed += to - from;
        BoardAnswer answered;
        if (exchanges == fail_at) {
            answered.kind = failure;
            answered.failure =
                CrcOutcome::failure(FailureLine::fpga_result, Cause::at(CauseKind::no_answer, "COM1", "no answer"));
            return answered;
        }
        answered.kind = BoardAnswer::Kind::answered;
        answered.value = board.answer(start, Bytes(data.begin() + from, data.begin() + to), poly);
        if (exchanges == unsteady_at) answered.value ^= 1u << 16;
        return answered;
    };
    run.search = search_board_parting(data, reference, poly, answer, probe, [&](int exchange, int planned) {
        run.shown.push_back(exchange);
        EXPECT_GE(planned, exchange);
    });
    EXPECT_EQ(exchanges, run.search.exchanges);
    EXPECT_EQ(run.bytes_probed, run.search.data_bytes);
    EXPECT_EQ(static_cast<int>(run.shown.size()), exchanges) << "each exchange is shown as it starts";
    return run;
}

struct PartingCase : NamedCase {
    ModelledBoard board;
    int culprit;  // the data byte at which the board parts (its value, for a dropped one, placed there)
    int at_most_exchanges;
};

using Fault = ModelledBoard::Fault;

class BoardSearch : public ::testing::TestWithParam<PartingCase> {};

// The byte found is the first after which the board's CRC of the data from byte 0 differs, for both parameter
// sets, and the values named are those of that prefix.
TEST_P(BoardSearch, NamesTheFirstByteAfterWhichTheBoardParts) {
    const PartingCase& c = GetParam();
    const Bytes data = data_for(c.board, c.culprit);
    for (const auto& set : {std::make_pair(crc32_init, crc32_poly), std::make_pair(crc16_init, crc16_poly)}) {
        const SearchRun run = run_search(data, set.first, set.second, c.board);
        ASSERT_EQ(run.search.end, FpgaSearch::End::found) << run.search.failure.failure_text();
        const int bytes = c.culprit + 1;
        EXPECT_EQ(run.search.parting.bytes, bytes);
        EXPECT_EQ(run.search.parting.last_byte, data[static_cast<size_t>(c.culprit)]);
        const Bytes prefix(data.begin(), data.begin() + bytes);
        EXPECT_EQ(run.search.parting.value, c.board.answer(set.first, prefix, set.second));
        EXPECT_EQ(run.search.parting.reference, cpp_crc_of(prefix, set.first, set.second));
        EXPECT_LE(run.search.exchanges, c.at_most_exchanges);
        if (c.board.fault == Fault::drops || c.board.fault == Fault::low_bit) {
            // The repeat, about the data once over the halvings, the other half once, and the two prefixes that
            // confirm the byte.
            EXPECT_LE(run.bytes_probed, 2 * total + total / 2 + 2 * bytes) << run.search.exchanges << " exchanges";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoardSearch,
    ::testing::Values(PartingCase{{"dropped_first_byte"}, {Fault::drops, 0x13}, 0, 17},
                      PartingCase{{"dropped_second_byte"}, {Fault::drops, 0x13}, 1, 20},
                      PartingCase{{"dropped_in_the_middle"}, {Fault::drops, 0x13}, 25600, 20},
                      PartingCase{{"dropped_at_40000"}, {Fault::drops, 0x13}, 40000, 20},
                      PartingCase{{"dropped_last_byte"}, {Fault::drops, 0x11}, total - 1, 20},
                      PartingCase{{"flipped_at_the_first_position"}, {Fault::flips_at, 0}, 0, 17},
                      PartingCase{{"flipped_at_position_4103"}, {Fault::flips_at, 4103}, 4103, 20},
                      PartingCase{{"flipped_in_the_middle"}, {Fault::flips_at, 25600}, 25600, 20},
                      PartingCase{{"flipped_after_the_middle"}, {Fault::flips_at, 25601}, 25601, 20},
                      PartingCase{{"flipped_at_the_last_position"}, {Fault::flips_at, total - 1}, total - 1, 20},
                      PartingCase{{"every_result_wrong"}, {Fault::low_bit, 0}, 0, 17},
                      // The ranges past byte 0 all differ and mislead the halvings: the prefixes that should
                      // confirm the byte do not, and the prefixes from byte 0 find it.
                      PartingCase{{"start_value_ignored"}, {Fault::drops_from_its_own_start, 0x13}, 40000, 38}),
    case_name<PartingCase>);

// A fault tied to values is found in about one exchange a halving, with the data sent about once by them.
TEST(BoardSearchCost, AFaultTiedToValuesNearTheEndSendsTheDataAboutOnceInItsHalvings) {
    const Bytes data = data_with_one(0x13, 40000);
    const SearchRun run = run_search(data, crc16_init, crc16_poly, ModelledBoard{Fault::drops, 0x13});
    ASSERT_EQ(run.search.end, FpgaSearch::End::found);
    EXPECT_EQ(run.search.parting.bytes, 40001);
    // The halvings and the other half once: no repeat and no confirming prefix, as the other half gave the
    // stage's answer again.
    EXPECT_EQ(run.search.planned, 17);
    EXPECT_GE(run.search.exchanges, 16);
    EXPECT_LE(run.search.exchanges, 17);
    // The halvings (less than the data once) and the other half once (25,600).
    EXPECT_LE(run.bytes_probed, 51200 + 25600);
}

struct FailureCase : NamedCase {
    int fail_at;  // the exchange that gives no answer, from 1
    BoardAnswer::Kind kind;
};

class BoardSearchStopped : public ::testing::TestWithParam<FailureCase> {};

// An exchange without an answer ends the search there with its cause, the range it got to still holding the byte.
TEST_P(BoardSearchStopped, EndsAtTheExchangeWithWhatItKnew) {
    const FailureCase& c = GetParam();
    for (const ModelledBoard board : {ModelledBoard{Fault::drops, 0x13}, ModelledBoard{Fault::flips_at, 30000}}) {
        const Bytes data = data_for(board, 30000);
        const SearchRun run = run_search(data, crc32_init, crc32_poly, board, c.fail_at, c.kind);
        EXPECT_EQ(run.search.end, c.kind == BoardAnswer::Kind::interrupted ? FpgaSearch::End::interrupted
                                                                             : FpgaSearch::End::failed);
        EXPECT_EQ(run.search.failure.failure_text(), "Can't read FPGA result (COM1: no answer)");
        EXPECT_EQ(run.search.exchanges, c.fail_at);
        EXPECT_LE(run.search.range.agreed, 30000);
        EXPECT_GE(run.search.range.differ, 30001);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BoardSearchStopped,
                         ::testing::Values(FailureCase{{"the_repeat_fails"}, 1, BoardAnswer::Kind::failed},
                                           FailureCase{{"a_halving_fails"}, 5, BoardAnswer::Kind::failed},
                                           FailureCase{{"interrupted_at_the_first_halving"}, 2,
                                                       BoardAnswer::Kind::interrupted},
                                           FailureCase{{"interrupted_mid_search"}, 9, BoardAnswer::Kind::interrupted},
                                           FailureCase{{"interrupted_near_the_end"}, 16,
                                                       BoardAnswer::Kind::interrupted}),
                         case_name<FailureCase>);

// The position-tied fault's search goes on over prefixes: a failure there ends it too.
TEST(BoardSearchStopped, AFailureOverPrefixesEndsItThere) {
    const Bytes data = random_bytes(total, 32);
    const SearchRun run = run_search(data, crc32_init, crc32_poly, ModelledBoard{Fault::flips_at, 40000}, 10);
    EXPECT_EQ(run.search.end, FpgaSearch::End::failed);
    EXPECT_EQ(run.search.exchanges, 10);
    EXPECT_LE(run.search.range.agreed, 40000);
    EXPECT_GE(run.search.range.differ, 40001);
}

// A board that answers otherwise for the same bytes ends the search at once, with both answers: a stage's answer
// a bit away from the reference's, as a result damaged on its way back is, is asked again first.
TEST(BoardSearchUnsteady, TheRepeatDiffersAndNothingIsSearched) {
    const Bytes data = random_bytes(total, 33);
    const ModelledBoard board{Fault::sound, 0};
    const SearchRun run = run_search(data, crc16_init, crc16_poly, board, 0, BoardAnswer::Kind::failed, 0, 1u << 16);
    EXPECT_EQ(run.search.end, FpgaSearch::End::unsteady);
    EXPECT_EQ(run.search.exchanges, 1);
    EXPECT_EQ(run.search.repeated, cpp_crc_of(data, crc16_init, crc16_poly));
}

// An engine that never loads the header's start value: each whole exchange answers what the reference computes
// from the answer before, which tells it from an unsteady line.
TEST(BoardSearchCarried, EachAnswerFollowsFromTheOneBefore) {
    const Bytes data = random_bytes(total, 34);
    const ModelledBoard board{Fault::carries, 0};
    board.answer(crc32_init, data, crc32_poly);  // the run's first computation, before the one searched
    const SearchRun run = run_search(data, crc16_init, crc16_poly, board);
    ASSERT_EQ(run.search.end, FpgaSearch::End::carried);
    EXPECT_EQ(run.search.third, cpp_crc_of(data, run.search.repeated, crc16_poly));
    EXPECT_NE(run.search.repeated, run.search.third);
}

// A board whose first answer alone differs from its later ones: the search goes on from the later answer and
// says so, and the line is not blamed.
TEST(BoardSearchHistory, TheFirstAnswerAloneDiffers) {
    const Bytes data = data_with_one(0x13, 30000);
    const ModelledBoard board{Fault::drops_first_load_ignored, 0x13};
    const SearchRun run = run_search(data, crc16_init, crc16_poly, board);
    ASSERT_EQ(run.search.end, FpgaSearch::End::found);
    EXPECT_TRUE(run.search.first_answer_differed);
    const ModelledBoard later{Fault::drops, 0x13};
    EXPECT_EQ(run.search.repeated, later.answer(crc16_init, data, crc16_poly));
    EXPECT_EQ(run.search.parting.bytes, 30001);
}

}  // namespace
