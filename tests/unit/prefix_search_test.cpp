// The halving search over prefixes: the first differing one found within its probes, or a range that holds it.
#include <gtest/gtest.h>

#include "diagnosis/prefix_search.h"
#include "support/named_case.h"

namespace {

struct SearchCase : NamedCase {
    int parting;  // the first prefix that differs
};

class PrefixSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(PrefixSearch, FindsTheFirstDifferingPrefixWithinItsProbes) {
    const int parting = GetParam().parting;
    int probes = 0;
    const PrefixRange range = search_prefix(PrefixRange{0, 51200}, [&](int count, bool* agree) {
        ++probes;
        EXPECT_GT(count, 0);
        EXPECT_LT(count, 51200) << "the whole data is known to differ";
        *agree = count < parting;
        return true;
    });
    EXPECT_TRUE(range.found());
    EXPECT_EQ(range.differ, parting);
    EXPECT_EQ(range.agreed, parting - 1);
    EXPECT_LE(probes, prefix_search_probes(51200));
    EXPECT_GE(probes, prefix_search_probes(51200) - 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrefixSearch,
                         ::testing::Values(SearchCase{{"first_byte"}, 1}, SearchCase{{"second_byte"}, 2},
                                           SearchCase{{"early"}, 435}, SearchCase{{"byte_4103"}, 4104},
                                           SearchCase{{"middle"}, 25600}, SearchCase{{"after_middle"}, 25601},
                                           SearchCase{{"last_byte"}, 51200}),
                         case_name<SearchCase>);

TEST(PrefixSearchProbes, SixteenForTheByteLimit) {
    EXPECT_EQ(prefix_search_probes(51200), 16);
    EXPECT_EQ(prefix_search_probes(2), 1);
    EXPECT_EQ(prefix_search_probes(1), 0);
}

// A probe that cannot tell ends the search with what was known before it.
TEST(PrefixSearchStopped, KeepsTheRangeThatHoldsTheParting) {
    int probes = 0;
    const PrefixRange range = search_prefix(PrefixRange{0, 51200}, [&](int count, bool* agree) {
        if (++probes == 4) return false;
        *agree = count < 30001;
        return true;
    });
    EXPECT_FALSE(range.found());
    EXPECT_EQ(range.agreed, 25600);
    EXPECT_EQ(range.differ, 32000);
}

}  // namespace
