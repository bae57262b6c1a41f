// A lock directory of each test's own (SIM_CRC32_LOCK_DIR), and a failure for every lock file a test's runs leave in it.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

// Every test's runs take their UUCP locks in a fresh directory, never in the machine's /run/lock, which other
// programs share; whatever lock file is still there when the test ends was left behind by a run, and fails it.
class LockDirectoryPerTest : public ::testing::EmptyTestEventListener {
  public:
    void OnTestStart(const ::testing::TestInfo&) override {
        char name[] = "/tmp/sim_crc32_locks.XXXXXX";
        if (mkdtemp(name) == nullptr) return;
        dir_ = name;
        setenv("SIM_CRC32_LOCK_DIR", dir_.c_str(), 1);
    }

    // Called before the result is printed, as the listeners' ends come in reverse order of their starts.
    void OnTestEnd(const ::testing::TestInfo&) override {
        if (dir_.empty()) return;
        std::error_code error;
        std::string left;
        for (const auto& entry : std::filesystem::directory_iterator(dir_, error)) {
            left += " " + entry.path().filename().string();
        }
        if (!left.empty()) ADD_FAILURE() << "lock files left behind by a run:" << left;
        std::filesystem::remove_all(dir_, error);
        unsetenv("SIM_CRC32_LOCK_DIR");
        dir_.clear();
    }

  private:
    std::string dir_;
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new LockDirectoryPerTest);
    return true;
}();

}  // namespace
