// The tests' Wine prefix, made from nothing as a user makes one, before any other Windows test runs in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/wine.h"

namespace {

// As a user makes it: COM1 follows com1_device and no port leads to a device of the machine, when the script
// returns and after Wine has started again, when it links its COM ports anew. This test makes the prefix that the
// others copy (the fixture wine_prefix), so the one prefix of the run is the one checked.
TEST(WinePrefix, MakesCom1ItsOnlyPortRightAwayAndAfterWineStartsAgain) {
    const std::string prefix = shared_wine_prefix();
    if (std::filesystem::exists(prefix)) end_wine_session(prefix);
    std::filesystem::remove_all(prefix);
    const RunResult made = make_wine_prefix(prefix);
    ASSERT_EQ(made.status, 0) << made.output;
    EXPECT_TRUE(com1_follows_its_link(prefix));
    EXPECT_EQ(com_ports_astray(prefix), std::vector<std::string>{});

    EXPECT_EQ(run_under_wine_in(prefix, "cmd /c exit 0").status, 0);
    end_wine_session(prefix);
    EXPECT_TRUE(com1_follows_its_link(prefix));
    EXPECT_EQ(com_ports_astray(prefix), std::vector<std::string>{});
}

}  // namespace
