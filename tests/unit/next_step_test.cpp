// The hints that follow a failure's cause: what a person can do about it.
#include <gtest/gtest.h>

#include <string>

#include "report/next_step.h"

namespace {

struct HintCase {
    const char* cause;
    const char* hint_part;  // words the hint holds; "" for a cause without a hint
};

class NextStep : public ::testing::TestWithParam<HintCase> {};

TEST_P(NextStep, NamesTheRemedyOfACauseThatHasOne) {
    const HintCase& c = GetParam();
    const std::string hint = next_step(c.cause);
    if (*c.hint_part == '\0') {
        EXPECT_EQ(hint, "");
    } else {
        EXPECT_NE(hint.find(c.hint_part), std::string::npos) << hint;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Causes, NextStep,
    ::testing::Values(HintCase{"rand10mb.bin: No such file or directory", "head -c 10485760 /dev/urandom"},
                      HintCase{"rand10mb.bin: Is a directory", ""},
                      HintCase{"/dev/ttyS0: it is the system console", "set SIM_CRC32_PORT"},
                      HintCase{"/dev/tty0: it is a virtual console", "set SIM_CRC32_PORT"},
                      HintCase{"/dev/pts/3: it is the terminal of process 42 (bash)", "scripts/run.sh"},
                      HintCase{"/tmp/board: cannot open: No such file or directory", "set SIM_CRC32_PORT"},
                      HintCase{"/dev/ttyUSB0: cannot open: Permission denied", "dialout"},
                      HintCase{"rfc2217://h:1: no agreement on COM-PORT-OPTION within 3000 ms", "telnet(rfc2217)"},
                      HintCase{"rfc2217://h:1: no agreement on COM-PORT-OPTION within 3000 ms",
                               "another server must offer RFC 2217"},
                      HintCase{"/tmp/board: received 0 of 4 bytes in 2001 ms", "second channel"},
                      HintCase{"/tmp/board: received 0 of 4 bytes in 2001 ms", "bitstream is loaded"},
                      HintCase{"/tmp/board: received 2 of 4 bytes in 2001 ms", ""},
                      HintCase{"/tmp/board: received 0 of 4 bytes in 2002 ms after the break, and 4 before it was "
                               "lifted: the board answered before the break",
                               ""},
                      HintCase{"/dev/ttyUSB1: the line took 0 of 1 bytes in 2001 ms", "CTS#"},
                      HintCase{"/dev/ttyUSB1: held by another program", "'fuser -v /dev/ttyUSB1'"},
                      HintCase{"/dev/ttyUSB1: held by another program", "virtual board always holds its own line"},
                      HintCase{"/dev/ttyUSB1: held by another program (in exclusive use)",
                               "fcntl.ioctl(fd, termios.TIOCNXCL)' /dev/ttyUSB1"},
                      HintCase{"rfc2217://h:1: the server closed the connection", "labgrid-client acquire"},
                      HintCase{"rfc2217://127.0.0.1:9: cannot connect: Connection refused", ""}));

}  // namespace
