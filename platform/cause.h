// Why something failed: a kind that says what a person can do about it, the words the program tells it in, and
// the device, address or file it names.
#ifndef PLATFORM_CAUSE_H_
#define PLATFORM_CAUSE_H_

#include <string>
#include <utility>

// The kinds of cause that the report tells apart: those with a usual remedy, those that a remedy must not be
// given for, and the rest.
enum class CauseKind {
    other,           // no usual remedy: a system call's own reason, a setting refused, ...
    no_device,       // the port's device does not exist
    not_the_board,   // a terminal that is no board's line: a console, someone's terminal, not a terminal at all
    permission,      // this user may not open the port
    held,            // another program holds the line: a lock or a UUCP lock file
    held_exclusive,  // another program, or a run ended by SIGKILL, left the line's exclusive flag set
    not_rfc2217,     // the server at the address never agreed on RFC 2217
    server_closed,   // the server closed the connection
    server_busy,     // the server turns the connection away, as another client holds its port
    line_stalled,    // a write that the line took none of
    no_answer,       // a read that received none of its bytes in time
    timed_out,       // any other transfer or wait that ran out of time
    hung_up,         // the line hung up
    answered_early,  // the board answered before the break that asks for its answer
    answered_late,   // the board answered, but only after the read that waited for it had given up
    answered_twice,  // more bytes came than the answer: the board answered twice, or another wrote on the line
    line_shared,     // the answer fell short while another program had the line open, which can take it
    stopped,         // the program was stopped during the exchange
    settings_changed,  // another program changed the line's settings during the exchange
    interrupted,     // the run was interrupted
    file_missing,    // a file that does not exist
    read_error,      // a file that cannot be opened as one or read
    write_error,     // a file that cannot be written
    data_changed,    // the data file changed between two of the run's opens of it, or while one read it
};

struct Cause {
    CauseKind kind = CauseKind::other;
    std::string text;   // as told: "/dev/ttyS0: it is the system console"
    std::string place;  // the device, address or file it names; empty where it names none

    Cause() = default;
    Cause(CauseKind kind, std::string text, std::string place = {})
        : kind(kind), text(std::move(text)), place(std::move(place)) {}
    // A cause that names its place first: "PLACE: REASON".
    static Cause at(CauseKind kind, const std::string& place, const std::string& reason) {
        return Cause(kind, place + ": " + reason, place);
    }

    bool empty() const { return text.empty(); }
};

#endif  // PLATFORM_CAUSE_H_
