// The network line closed in a child process, the child's end read within the test's own wait.
#include "support/network_close.h"

#include <errno.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "serial/rfc2217/com_port_rfc2217.h"
#include "stages/fpga_crc32.h"
#include "support/signal_to.h"

namespace {

using std::chrono::milliseconds;

constexpr std::chrono::minutes close_wait{10};
constexpr std::chrono::minutes test_wait{1};

// The child's exit status for each end of its close.
int status_of(NetworkClose end) { return static_cast<int>(end); }

int open_and_close(const std::string& address) {
    Cause cause;
    const std::unique_ptr<serial_line> line = rfc2217_open(address.c_str(), fpga_baud, &cause, close_wait);
    if (line == nullptr) return status_of(NetworkClose::no_line);
    if (!line->close()) return status_of(NetworkClose::failed);
    const bool waited_out = line->failure().kind == CauseKind::timed_out;
    return status_of(waited_out ? NetworkClose::at_deadline : NetworkClose::by_server);
}

}  // namespace

const char* to_string(NetworkClose end) {
    switch (end) {
        case NetworkClose::by_server: return "ended with the server's close";
        case NetworkClose::at_deadline: return "waited to its deadline";
        case NetworkClose::failed: return "failed";
        case NetworkClose::no_line: return "no line to close";
        case NetworkClose::still_closing: return "still open or closing when the test's wait ended";
    }
    return "?";
}

NetworkClose close_in_a_child(const std::string& address) {
    const pid_t child = fork();
    if (child < 0) return NetworkClose::failed;
    if (child == 0) _exit(open_and_close(address));
    const auto until = std::chrono::steady_clock::now() + test_wait;
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child) break;
        if (ended < 0 && errno != EINTR) return NetworkClose::failed;
        if (std::chrono::steady_clock::now() >= until) {
            signal_to(child, SIGKILL);
            waitpid(child, &status, 0);
            return NetworkClose::still_closing;
        }
        std::this_thread::sleep_for(milliseconds(10));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) > status_of(NetworkClose::no_line)) return NetworkClose::failed;
    return static_cast<NetworkClose>(WEXITSTATUS(status));
}
