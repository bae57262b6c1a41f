// What each kind of line gives the serial layer: the few primitives that its policy is written over.
#ifndef SERIAL_SERIAL_LINE_H_
#define SERIAL_SERIAL_LINE_H_

#include <chrono>
#include <memory>
#include <string>

#include "platform/cause.h"

using com_clock = std::chrono::steady_clock;

// One open line. Every wait ends at its deadline or as soon as the run is interrupted.
struct serial_line {
    virtual ~serial_line() = default;

    // The device or address behind the port, which every cause of failure names.
    virtual const std::string& where() const = 0;

    // Move up to count bytes, waiting for the line until deadline at the latest. Return how many moved
    // (fewer when the deadline passed or the run was interrupted), or -1 when the line failed, with the
    // cause recorded on the line.
    virtual int write(const unsigned char* bytes, int count, com_clock::time_point deadline) = 0;
    virtual int read(unsigned char* bytes, int count, com_clock::time_point deadline) = 0;

    // Waits until the bytes written so far have left the machine, but not past deadline.
    virtual bool drain(com_clock::time_point deadline) = 0;
    virtual bool set_break(bool on) = 0;
    // Throws away every received byte not yet read. Returns how many bytes it saw go, or -1 when it failed,
    // with the cause recorded.
    virtual int purge_input() = 0;

    // How many received bytes wait to be read, without taking them; -1 where the line cannot tell.
    virtual int pending_input() { return -1; }
    // The other programs that have this line open ("1234 cat"), empty when none does or the line cannot tell.
    virtual std::string other_users() { return ""; }
    // What another program changed of the settings this line was given ("OPOST ONLCR turned on"), empty when
    // they are as given or the line cannot tell (a network line's settings are the server's).
    virtual std::string settings_changed() { return ""; }

    // Gives the line back as it was found; the object is destroyed right after.
    virtual bool close() = 0;

    // Why the last call on this line that failed or fell short did so; empty before any failure.
    const Cause& failure() const { return failure_; }
    void record_failure(Cause cause) { failure_ = std::move(cause); }
    // "WHERE: REASON", of kind.
    void record_failure(CauseKind kind, const std::string& reason) { failure_ = Cause::at(kind, where(), reason); }

  private:
    Cause failure_;
};

// Opens port_name as this system names its ports (one definition per operating system). Returns null,
// with the cause in *cause, on failure.
std::unique_ptr<serial_line> com_open_system_port(const char* port_name, int baud, Cause* cause);

#endif  // SERIAL_SERIAL_LINE_H_
