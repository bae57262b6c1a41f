// A TCP listener on the loopback interface: the set-up that the scripted server and the unanswering servers share.
#include "support/loopback_listener.h"

#include <netinet/in.h>
#include <unistd.h>

#include <stdexcept>

LoopbackListener::LoopbackListener(int family, int backlog) {
    fd_ = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::runtime_error("cannot make a socket");
    if (family == AF_INET6) {
        const int on = 1;
        setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        auto& in6 = reinterpret_cast<sockaddr_in6&>(address_);
        in6.sin6_family = AF_INET6;
        in6.sin6_addr = in6addr_loopback;
        length_ = sizeof in6;
    } else {
        auto& in4 = reinterpret_cast<sockaddr_in&>(address_);
        in4.sin_family = AF_INET;
        in4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length_ = sizeof in4;
    }
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address_), length_) != 0 || listen(fd_, backlog) != 0) {
        close(fd_);
        throw std::runtime_error("cannot listen");
    }
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address_), &length_);
    port_ = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(address_).sin6_port
                                     : reinterpret_cast<sockaddr_in&>(address_).sin_port);
}

LoopbackListener::~LoopbackListener() {
    if (filler_ >= 0) close(filler_);
    close(fd_);
}

void LoopbackListener::fill() {
    filler_ = socket(address_.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(filler_, reinterpret_cast<sockaddr*>(&address_), length_) != 0) throw std::runtime_error("cannot fill");
}
