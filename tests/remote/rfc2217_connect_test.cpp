// Connecting to a server with several addresses: each tried within the time-out, the first that answers
// taken, and a cause that names what each address did. Loopback addresses only.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "serial/rfc2217/tcp_connect.h"
#include "support/expected_output.h"
#include "support/loopback_listener.h"
#include "support/named_case.h"
#include "support/ser2net_process.h"

namespace {

using std::chrono::milliseconds;

constexpr milliseconds timeout{2000};

ServerAddress loopback(int family, int port) {
    ServerAddress address{};
    if (family == AF_INET6) {
        auto& in6 = reinterpret_cast<sockaddr_in6&>(address.storage);
        in6.sin6_family = AF_INET6;
        in6.sin6_addr = in6addr_loopback;
        in6.sin6_port = htons(static_cast<uint16_t>(port));
        address.length = sizeof in6;
    } else {
        auto& in4 = reinterpret_cast<sockaddr_in&>(address.storage);
        in4.sin_family = AF_INET;
        in4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        in4.sin_port = htons(static_cast<uint16_t>(port));
        address.length = sizeof in4;
    }
    return address;
}

std::string text_of(int family, int port) {
    return (family == AF_INET6 ? "[::1]:" : "127.0.0.1:") + std::to_string(port);
}

// What stands at one address.
enum class Behind { listener, full_listener, nothing };

// A loopback port that accepts connections (the kernel completes them unasked), one whose queue is full so
// that the kernel drops every further request and a client hears nothing, or one where nothing listens.
class Endpoint {
  public:
    Endpoint(int family, Behind behind) : family_(family) {
        if (behind == Behind::nothing) {
            port_ = free_tcp_port(family == AF_INET6 ? "::1" : "127.0.0.1");
            return;
        }
        listener_ = std::make_unique<LoopbackListener>(family, behind == Behind::full_listener ? 0 : 8);
        if (behind == Behind::full_listener) listener_->fill();
        port_ = listener_->port();
    }

    ServerAddress address() const { return loopback(family_, port_); }
    std::string text() const { return text_of(family_, port_); }
    int port() const { return port_; }

  private:
    int family_;
    int port_ = 0;
    std::unique_ptr<LoopbackListener> listener_;
};

struct AddressesCase : NamedCase {
    int first_family;
    Behind first;
    Behind second;
    int connects_to;    // which address the connection is made to (0 or 1), -1 for none
    const char* cause;  // with {first} and {second} for the addresses
};

class SeveralAddresses : public ::testing::TestWithParam<AddressesCase> {};

int peer_port(int fd) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length);
    return ntohs(peer.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(peer).sin6_port
                                            : reinterpret_cast<sockaddr_in&>(peer).sin_port);
}

TEST_P(SeveralAddresses, EachIsTriedWithinTheTimeoutAndTheCauseNamesWhatEachDid) {
    const AddressesCase& c = GetParam();
    if (!has_ipv6_loopback()) GTEST_SKIP() << "no IPv6 loopback address";
    const int second_family = c.first_family == AF_INET6 ? AF_INET : AF_INET6;
    const Endpoint first(c.first_family, c.first);
    const Endpoint second(second_family, c.second);

    std::string cause;
    const int fd = connect_to_first_answering({first.address(), second.address()}, timeout, true, &cause);
    if (c.connects_to < 0) {
        EXPECT_LT(fd, 0);
        EXPECT_EQ(cause, filled(c.cause, {{"{first}", first.text()}, {"{second}", second.text()}}));
    } else {
        ASSERT_GE(fd, 0) << cause;
        EXPECT_EQ(peer_port(fd), c.connects_to == 0 ? first.port() : second.port());
    }
    if (fd >= 0) close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SeveralAddresses,
    ::testing::Values(
        // An address that never answers holds up the next one for a moment only, either way round.
        AddressesCase{{"ipv6_silent_ipv4_serves"}, AF_INET6, Behind::full_listener, Behind::listener, 1, ""},
        AddressesCase{{"ipv4_silent_ipv6_serves"}, AF_INET, Behind::full_listener, Behind::listener, 1, ""},
        AddressesCase{{"ipv6_refuses_ipv4_serves"}, AF_INET6, Behind::nothing, Behind::listener, 1, ""},
        AddressesCase{{"first_serves"}, AF_INET6, Behind::listener, Behind::listener, 0, ""},
        AddressesCase{{"silent_and_refusing"}, AF_INET6, Behind::full_listener, Behind::nothing, -1,
                      "no answer within 2000 ms: {first}: no answer; {second}: Connection refused"},
        AddressesCase{{"both_refuse"}, AF_INET, Behind::nothing, Behind::nothing, -1,
                      "cannot connect: {first}: Connection refused; {second}: Connection refused"},
        AddressesCase{{"both_silent"}, AF_INET, Behind::full_listener, Behind::full_listener, -1,
                      "no answer within 2000 ms: {first}: no answer; {second}: no answer"}),
    case_name<AddressesCase>);

// A name says which address it came to; a numeric address is named already.
TEST(OneAddress, OfANameIsNamedInTheCause) {
    const Endpoint nobody(AF_INET, Behind::nothing);
    std::string cause;
    EXPECT_LT(connect_within("localhost", static_cast<uint16_t>(nobody.port()), timeout, &cause), 0);
    EXPECT_EQ(cause.rfind("cannot connect: ", 0), 0u) << cause;
    EXPECT_NE(cause.find(nobody.text() + ": Connection refused"), std::string::npos) << cause;
}

TEST(OneAddress, ThatIsNumericGivesTheOutcomeAlone) {
    const Endpoint nobody(AF_INET, Behind::nothing);
    std::string cause;
    EXPECT_LT(connect_within("127.0.0.1", static_cast<uint16_t>(nobody.port()), timeout, &cause), 0);
    EXPECT_EQ(cause, "cannot connect: Connection refused");
}

}  // namespace
