// Hints for the kinds of cause that have a usual remedy.
#include "report/hint.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/data_file.h"
#include "platform/remedies.h"

namespace {

// Makes the path absolute, so the step names the same file whatever directory its reader stands
// in. The overload that takes an error code does not throw: where the path cannot be resolved it
// returns an empty one, and remedy_data_file gets that.
std::string data_file_step() {
    std::error_code ignored;
    const std::filesystem::path where = std::filesystem::absolute(data_file_path(), ignored);
    return remedy_data_file(where.string());
}

// The command that clears a line's exclusive flag (TIOCNXCL), which root can do on a line it can open.
std::string clear_exclusive_flag(const std::string& device) {
    // O_NONBLOCK lets the open return without waiting for a carrier, and O_NOCTTY keeps the line
    // from becoming the controlling terminal. The device follows the closing quote, so that Python
    // finds it as sys.argv[1].
    return "python3 -c 'import fcntl, os, sys, termios; fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY | "
           "os.O_NONBLOCK); fcntl.ioctl(fd, termios.TIOCNXCL)' " + device;
}

}  // namespace

std::string hint_for(const Cause& cause) {
    switch (cause.kind) {
        // The place has to be spelled just as data_file_path() gives it: the same file under
        // another spelling gets no hint. The path shown is then the absolute one from
        // data_file_step.
        case CauseKind::file_missing:
            // Only the data file's absence has this remedy; another file is the caller's to name.
            return cause.place == data_file_path() ? data_file_step() : "";
        case CauseKind::no_device:
        case CauseKind::not_the_board: return remedy_no_board();
        case CauseKind::permission:
            // $USER is left in the text as written; the shell of whoever runs the command expands
            // it.
            return "this user may not open the port: add it to the device's group (usually dialout: "
                   "sudo usermod -aG dialout $USER, then log in again), or run as root";
        case CauseKind::not_rfc2217:
            return "the server at that address does not speak RFC 2217 (COM-PORT-OPTION), which carries the line "
                   "settings and the breaks: for ser2net its connection needs 'accepter: telnet(rfc2217),tcp,PORT' "
                   "(a plain 'tcp' accepter passes neither); another server must offer RFC 2217 on that port";
        case CauseKind::server_closed:
            return "ser2net closes at once when it cannot open its device (missing, or held by another program: its "
                   "log says why); in a labgrid farm, 'labgrid-client acquire' the place before the run";
        case CauseKind::server_busy:
            return "another client is connected to that port of the server (another sim_crc32, a terminal, "
                   "'labgrid-client console'): end it, or in a labgrid farm 'labgrid-client acquire' the place "
                   "before the run";
        // The place goes in twice: for /dev/ttyUSB0 the text holds 'fuser -v /dev/ttyUSB0' and
        // ends with the clearing command, whose last word is /dev/ttyUSB0. Clearing comes second
        // because it only helps when no program still holds the line.
        case CauseKind::held_exclusive:
            return "another program keeps the line for itself, or a run killed with SIGKILL left its exclusive flag: "
                   "'fuser -v " + cause.place + "' names the programs that have it open (a virtual board always "
                   "holds its own line); with no other, clear the flag as root: " + clear_exclusive_flag(cause.place);
        // Unlike held_exclusive, this offers no command to clear a flag: the lock belongs to a
        // running program, so ending that program is the remedy.
        case CauseKind::held:
            return "another program has locked the line: 'fuser -v " + cause.place + "' names the programs that have "
                   "it open (a virtual board always holds its own line, so it is listed too: end the other one, such "
                   "as another sim_crc32, minicom or screen)";
        case CauseKind::line_stalled:
            return "the line never let a byte go: with the RTS/CTS handshake bytes leave only while the board holds "
                   "CTS asserted, which a loaded board does from configuration on; check that the bitstream is loaded "
                   "and that the board's CTS reaches the adapter's CTS# (docs/gateware.md names the pins)";
        case CauseKind::no_answer:
            // The first operand is made a std::string so that + joins text even if the remedy came
            // as a plain character pointer, since two pointers cannot be added.
            return std::string("the board sent nothing back: check that its bitstream is loaded (iceprog "
                               "build/gateware/icestick.bin), that nothing but 115200 baud is set between the two, "
                               "and that ") +
                   remedy_board_channel() + "; with a virtual board, read its log";
        case CauseKind::data_changed:
            return "each of the run's computations reads the data file afresh: let nothing write, truncate or replace "
                   "it until the run has ended, then run again";
        // A board that answered too early, or a program stopped during the exchange, is told by the cause itself.
        case CauseKind::settings_changed:
            return "another program changed the line's settings while the run had it (stty, a terminal program, or "
                   "a library such as pyserial opening the port): 'fuser -v " + cause.place + "' names the programs "
                   "that have it open; run again once none does";
        case CauseKind::line_shared:
            return "another program has the line open and can read or flush the board's answer (cat, a terminal "
                   "program, pyserial, whose open flushes the input): 'fuser -v " + cause.place + "' names them; end "
                   "them and run again";
        case CauseKind::answered_twice:
            return "more came than one answer: 'fuser -v " + cause.place + "' names the programs that have the line "
                   "open, which may write on it; check that no second board or adapter drives the same line";
        // These kinds are listed rather than left to fall through, which marks them as having no
        // hint on purpose; print_hint then prints nothing.
        case CauseKind::answered_early:
        case CauseKind::answered_late:
        case CauseKind::stopped:
        case CauseKind::other:
        case CauseKind::timed_out:
        case CauseKind::hung_up:
        case CauseKind::interrupted:
        case CauseKind::read_error:
        case CauseKind::write_error: return "";
    }
    // Reached only by a value that no case lists; without it the function would run off its end,
    // which is undefined.
    return "";
}

// Builds the hint first, so that a cause without one leaves both streams untouched, not even
// flushed.
void print_hint(const Cause& cause) {
    const std::string step = hint_for(cause);
    if (step.empty()) return;
    // Standard output may be a buffered pipe merged with standard error: the lines before the hint go first.
    fflush(stdout);
    // The hint is an argument and not the format, so a percent sign in a device path prints as
    // itself.
    fprintf(stderr, "sim_crc32: hint: %s\n", step.c_str());
}
