// A program between a host and the board that hides the host's every purge, open and close, as socat's pty pair does.
#ifndef TESTS_SUPPORT_PTY_BRIDGE_H_
#define TESTS_SUPPORT_PTY_BRIDGE_H_

#include <string>
#include <thread>

#include "support/pty.h"

class PtyBridge {
  public:
    // Opens the board's line, raw, and holds it for the bridge's life; the host opens host_path(), a pseudo-terminal
    // of the bridge's own. Copies the bytes both ways until the object goes. Throws when a line cannot be opened.
    explicit PtyBridge(const std::string& board_line);
    ~PtyBridge();
    PtyBridge(const PtyBridge&) = delete;
    PtyBridge& operator=(const PtyBridge&) = delete;

    const std::string& host_path() const { return host_.slave_path(); }

  private:
    void copy();
    // Writes all of n bytes to fd, unless the bridge is ended first. False then.
    bool write_all(int fd, const unsigned char* bytes, size_t n) const;

    PtyPair host_;
    int keeper_ = -1;  // the host's side held open, so that its line stays up while the host closes and opens it
    int board_ = -1;
    int stop_[2] = {-1, -1};
    std::thread copier_;
};

#endif  // TESTS_SUPPORT_PTY_BRIDGE_H_
