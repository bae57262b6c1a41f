// virtual_board: stands in for the FPGA board on a pseudo-terminal, or on a real serial device.
#include <fcntl.h>
#include <getopt.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "virtual_board/board.h"
#include "virtual_board/board_line.h"
#include "virtual_board/board_link.h"
#include "virtual_board/faults.h"
#include "virtual_board/simulation/board_simulation.h"
#include "virtual_board/trace_file.h"

namespace {

const char usage_head[] =
    "usage: virtual_board [OPTION...] LINK\n"
    "       virtual_board [OPTION...] --device=PATH\n"
    "Serves the sim_crc32 FPGA exchange on a new pseudo-terminal whose slave LINK points to, or on the\n"
    "serial device PATH (a null-modem cable away from the test bench's port), with the board's gateware\n"
    "simulated bit by bit behind it. Prints the line's path once it is ready and logs one line per\n"
    "exchange to standard error; ends on SIGTERM, SIGINT or SIGHUP.\n"
    "  --clocks-per-bit=N  the gateware's CLKS_PER_BIT: 3 (default, fast) or 104 (as on a 12 MHz board)\n"
    "  --trace=FILE        write an FST waveform of every clock to FILE (GTKWave opens it)\n"
    "  --silence=MS        quiet time that stands for a break on a pseudo-terminal: 300 to 2000 (default 400)\n"
    "  --fault=MODE        the board's faults, then those at its line:\n";

// The usage, with a line for each fault mode.
std::string usage() {
    std::string text = usage_head;
    for (const FaultMode& mode : Faults::modes()) {
        char line[160];
        snprintf(line, sizeof line, "                      %-10s %s\n", mode.name, mode.what);
        text += line;
    }
    return text;
}

// "none, mute, ... or unsteady"
std::string fault_mode_names() {
    const std::vector<FaultMode> modes = Faults::modes();
    std::string names;
    for (size_t i = 0; i < modes.size(); ++i) {
        if (i > 0) names += i + 1 == modes.size() ? " or " : ", ";
        names += modes[i].name;
    }
    return names;
}

// A signal that ends the board is written to this pipe, whose other end the exchange loop watches, so that the
// board ends between two steps: with its trace complete and its link removed.
int stop_pipe[2] = {-1, -1};

void stop_on_signal(int) {
    const char byte = 1;
    const ssize_t ignored = write(stop_pipe[1], &byte, 1);
    (void)ignored;
}

// Removes the link if it still leads to the board's own line.
void remove_own_link(const std::string& link, const BoardLine& line) {
    if (!link.empty()) remove_link_if_ours(link.c_str(), line.path.c_str());
}

// A bad option or operand: what was wrong, then the usage.
int usage_error(const std::string& what) {
    fprintf(stderr, "virtual_board: %s\n%s", what.c_str(), usage().c_str());
    return 2;
}

bool parse_silence(const char* text, std::chrono::milliseconds* silence) {
    char* end = nullptr;
    const long ms = strtol(text, &end, 10);
    if (end == text || *end != '\0' || ms < BoardOptions::shortest_silence.count() ||
        ms > BoardOptions::longest_silence.count()) {
        return false;
    }
    *silence = std::chrono::milliseconds(ms);
    return true;
}

bool parse_clocks_per_bit(const char* text, int* clocks_per_bit) {
    char* end = nullptr;
    const long value = strtol(text, &end, 10);
    for (const int setting : BoardSimulation::settings()) {
        if (end != text && *end == '\0' && value == setting) {
            *clocks_per_bit = setting;
            return true;
        }
    }
    return false;
}

bool open_line(const std::string& link, const std::string& device, BoardLine* line) {
    std::string error;
    const bool opened = device.empty() ? open_pty_line(link, line, &error) : open_device_line(device, line, &error);
    if (!opened) fprintf(stderr, "virtual_board: %s\n", error.c_str());
    return opened;
}

}  // namespace

int main(int argc, char** argv) {
    // A log whose reader went away costs the log, not the board (which would leave its link at a dead line).
    signal(SIGPIPE, SIG_IGN);
    // A file size limit is a full disk to the trace, which reports it, rather than an end with a core.
    signal(SIGXFSZ, SIG_IGN);
    BoardOptions options;
    std::string device;
    static const option long_options[] = {{"silence", required_argument, nullptr, 's'},
                                          {"fault", required_argument, nullptr, 'f'},
                                          {"clocks-per-bit", required_argument, nullptr, 'c'},
                                          {"trace", required_argument, nullptr, 't'},
                                          {"device", required_argument, nullptr, 'd'},
                                          {"help", no_argument, nullptr, 'h'},
                                          {nullptr, 0, nullptr, 0}};
    // Errors are named here, with the usage, rather than by getopt_long (the leading ':' tells it so).
    for (int opt; (opt = getopt_long(argc, argv, ":", long_options, nullptr)) != -1;) {
        switch (opt) {
            case 's':
                if (!parse_silence(optarg, &options.silence)) {
                    return usage_error("--silence takes milliseconds from " +
                                       std::to_string(BoardOptions::shortest_silence.count()) + " to " +
                                       std::to_string(BoardOptions::longest_silence.count()) + ", not '" + optarg +
                                       "'");
                }
                break;
            case 'f':
                if (!options.faults.take(optarg)) {
                    return usage_error(std::string("unknown fault mode '") + optarg + "' (" + fault_mode_names() +
                                       ")");
                }
                break;
            case 'c':
                if (!parse_clocks_per_bit(optarg, &options.clocks_per_bit)) {
                    return usage_error(std::string("--clocks-per-bit takes 3 or 104, not '") + optarg + "'");
                }
                break;
            case 't': options.trace_path = optarg; break;
            case 'd': device = optarg; break;
            case 'h': fputs(usage().c_str(), stdout); return 0;
            case ':': return usage_error(std::string(argv[optind - 1]) + " needs a value");
            default: return usage_error(std::string("unknown option '") + argv[optind - 1] + "'");
        }
    }
    const int operands = argc - optind;
    if (device.empty() && operands != 1) return usage_error(operands == 0 ? "no LINK given" : "more than one LINK given");
    if (!device.empty() && operands != 0) return usage_error("a LINK goes with no --device");
    const std::string link = device.empty() ? argv[optind] : "";

    if (pipe2(stop_pipe, O_CLOEXEC) != 0) {
        fprintf(stderr, "virtual_board: cannot make a pipe: %s\n", strerror(errno));
        return 1;
    }
    options.stop_fd = stop_pipe[0];
    BoardLine line;
    if (!open_line(link, device, &line)) return 1;
    // A trace that cannot be written ends the board before it says it is ready.
    TraceFile trace;
    const std::string trace_path = options.trace_path;
    if (!trace_path.empty()) {
        std::string error;
        if (!trace.prepare(trace_path, &error)) {
            fprintf(stderr, "virtual_board: cannot write the trace %s: %s\n", trace_path.c_str(), error.c_str());
            remove_own_link(link, line);
            close_line(&line);
            return 1;
        }
        options.trace_path = trace.working_path();
    }
    struct sigaction action {};
    action.sa_handler = stop_on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    printf("%s\n", line.path.c_str());
    fflush(stdout);

    // A hang-up on purpose is followed by a fresh line behind the same link (or the device reopened), and a
    // fresh board behind it, as after a power cycle.
    ServeEnd end = ServeEnd::line_failed;
    bool failure_named = false;
    try {
        while ((end = serve(line, options)) == ServeEnd::hung_up) {
            // A fresh pseudo-terminal is behind the link before the old one goes, so a host that opens the link
            // meanwhile finds a line, never no device. A device is closed first: it is the same one, opened again.
            BoardLine fresh;
            if (!device.empty()) close_line(&line);
            const bool opened = open_line(link, device, &fresh);
            close_line(&line);
            line = fresh;
            if (!opened) {
                end = ServeEnd::line_failed;
                failure_named = true;
                break;
            }
            fprintf(stderr, "virtual_board: line open again at %s\n", line.path.c_str());
        }
    } catch (const std::exception& error) {
        fprintf(stderr, "virtual_board: %s\n", error.what());
        failure_named = true;
    }
    if (end == ServeEnd::line_failed && !failure_named) fprintf(stderr, "virtual_board: the line failed\n");
    remove_own_link(link, line);
    close_line(&line);
    // The gateware has gone with serve, its trace complete.
    bool traced = true;
    if (!trace_path.empty()) {
        std::string error;
        traced = trace.finish(&error);
        if (!traced) fprintf(stderr, "virtual_board: the trace %s was not written: %s\n", trace_path.c_str(), error.c_str());
    }
    return end == ServeEnd::stopped && traced ? 0 : 1;
}
