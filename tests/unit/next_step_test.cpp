// The hints that follow a failure's cause: what a person can do about each kind, naming the place it needs.
#include <gtest/gtest.h>

#include <string>

#include "platform/cause.h"
#include "platform/data_file.h"
#include "report/hint.h"

namespace {

struct HintCase {
    CauseKind kind;
    const char* place;      // the device, address or file the cause names; nullptr for the data file's own path
    const char* hint_part;  // words the hint holds; "" for a kind without a hint
};

class NextStep : public ::testing::TestWithParam<HintCase> {};

// The words of the cause play no part: the hint follows from the kind, and names the place where it needs one.
TEST_P(NextStep, NamesTheRemedyOfACauseThatHasOne) {
    const HintCase& c = GetParam();
    const std::string place = c.place != nullptr ? c.place : data_file_path();
    const std::string hint = hint_for(Cause::at(c.kind, place, "words that no hint is chosen by"));
    if (*c.hint_part == '\0') {
        EXPECT_EQ(hint, "");
    } else {
        EXPECT_NE(hint.find(c.hint_part), std::string::npos) << hint;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Causes, NextStep,
    ::testing::Values(HintCase{CauseKind::file_missing, nullptr, "head -c 10485760 /dev/urandom"},
                      HintCase{CauseKind::file_missing, "another.bin", ""},
                      HintCase{CauseKind::read_error, nullptr, ""},
                      HintCase{CauseKind::not_the_board, "/dev/ttyS0", "set SIM_CRC32_PORT"},
                      HintCase{CauseKind::not_the_board, "/dev/pts/3", "scripts/run.sh"},
                      HintCase{CauseKind::no_device, "/tmp/board", "set SIM_CRC32_PORT"},
                      HintCase{CauseKind::permission, "/dev/ttyUSB0", "dialout"},
                      HintCase{CauseKind::not_rfc2217, "rfc2217://h:1", "telnet(rfc2217)"},
                      HintCase{CauseKind::not_rfc2217, "rfc2217://h:1", "another server must offer RFC 2217"},
                      HintCase{CauseKind::no_answer, "/tmp/board", "second channel"},
                      HintCase{CauseKind::no_answer, "/tmp/board", "bitstream is loaded"},
                      HintCase{CauseKind::timed_out, "/tmp/board", ""},
                      HintCase{CauseKind::answered_early, "/tmp/board", ""},
                      HintCase{CauseKind::answered_late, "/tmp/board", ""},
                      HintCase{CauseKind::answered_twice, "/dev/ttyUSB1", "'fuser -v /dev/ttyUSB1'"},
                      HintCase{CauseKind::answered_twice, "/dev/ttyUSB1", "no second board"},
                      HintCase{CauseKind::line_shared, "/dev/ttyUSB1", "'fuser -v /dev/ttyUSB1' names them"},
                      HintCase{CauseKind::stopped, "/tmp/board", ""},
                      HintCase{CauseKind::line_stalled, "/dev/ttyUSB1", "CTS#"},
                      HintCase{CauseKind::held, "/dev/ttyUSB1", "'fuser -v /dev/ttyUSB1'"},
                      HintCase{CauseKind::held, "/dev/ttyUSB1", "virtual board always holds its own line"},
                      HintCase{CauseKind::held_exclusive, "/dev/ttyUSB1", "'fuser -v /dev/ttyUSB1'"},
                      HintCase{CauseKind::held_exclusive, "/dev/ttyUSB1",
                               "fcntl.ioctl(fd, termios.TIOCNXCL)' /dev/ttyUSB1"},
                      HintCase{CauseKind::server_closed, "rfc2217://h:1", "labgrid-client acquire"},
                      HintCase{CauseKind::hung_up, "/tmp/board", ""},
                      HintCase{CauseKind::interrupted, "/tmp/board", ""},
                      HintCase{CauseKind::write_error, "trace.vcd", ""},
                      HintCase{CauseKind::other, "rfc2217://127.0.0.1:9", ""}));

}  // namespace
