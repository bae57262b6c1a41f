// The random parameter sets: the generator's published first outputs, and the sets a seed draws, pinned so that
// any platform or compiler that draws others fails here.
#include <gtest/gtest.h>

#include <vector>

#include "crc/random_sets.h"

namespace {

// SplitMix64's first outputs from seed 0, as its authors' reference code gives them.
TEST(SetGenerator, GivesSplitMix64sOutputs) {
    SetGenerator generator(0);
    EXPECT_EQ(generator.next(), 0xE220A8397B1DCDAFull);
    EXPECT_EQ(generator.next(), 0x6E789E6AA1B965F4ull);
    EXPECT_EQ(generator.next(), 0x06C45D188009454Full);
}

TEST(RandomComputations, ASeedDrawsTheSameSetsEverywhere) {
    const std::vector<Computation> sets = random_computations(7, 2, 2);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].name, "random 1");
    EXPECT_EQ(sets[0].id, 2);
    EXPECT_EQ(sets[0].poly, 0x63CBE1E4u);
    EXPECT_EQ(sets[0].init, 0x044C3CD7u);
    EXPECT_EQ(sets[1].name, "random 2");
    EXPECT_EQ(sets[1].id, 3);
    EXPECT_EQ(sets[1].poly, 0xE6984080u);
    EXPECT_EQ(sets[1].init, 0x953AEB70u);
    EXPECT_EQ(sets[1].label(), "random 2 (poly E6984080, init 953AEB70)");
    EXPECT_EQ(sets[1].parameters(), "width 32, poly E6984080, init 953AEB70");
}

// A longer draw repeats from its seed and starts as a shorter one does.
TEST(RandomComputations, ALongerDrawStartsWithTheShorter) {
    const std::vector<Computation> few = random_computations(2027, 3, 2);
    const std::vector<Computation> many = random_computations(2027, 16, 2);
    for (size_t n = 0; n < few.size(); ++n) {
        EXPECT_EQ(few[n].poly, many[n].poly);
        EXPECT_EQ(few[n].init, many[n].init);
    }
    EXPECT_NE(random_computations(2028, 1, 2)[0].poly, many[0].poly);
}

}  // namespace
