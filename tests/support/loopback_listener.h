// A TCP listener on the loopback interface, at a port the kernel picks, for tests of the network line.
#ifndef TESTS_SUPPORT_LOOPBACK_LISTENER_H_
#define TESTS_SUPPORT_LOOPBACK_LISTENER_H_

#include <sys/socket.h>

// Listens on 127.0.0.1 or ::1 (family AF_INET or AF_INET6, IPv6 only) with a queue of backlog connections.
// Throws when it cannot.
class LoopbackListener {
  public:
    LoopbackListener(int family, int backlog);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int fd() const { return fd_; }
    int port() const { return port_; }

    // Fills the queue of a listener with a backlog of 0 with one connection of its own: the kernel then drops
    // every further request, so that a client hears nothing at all.
    void fill();

  private:
    sockaddr_storage address_{};
    socklen_t length_ = 0;
    int fd_ = -1;
    int port_ = 0;
    int filler_ = -1;
};

#endif  // TESTS_SUPPORT_LOOPBACK_LISTENER_H_
