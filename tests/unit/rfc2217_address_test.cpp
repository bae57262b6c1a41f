// Addresses of boards on another machine: what rfc2217://HOST:PORT takes and what it refuses.
#include <gtest/gtest.h>

#include <string>

#include "serial/rfc2217/rfc2217_address.h"
#include "support/named_case.h"

namespace {

struct AddressCase : NamedCase {
    const char* text;
    bool valid;
    const char* host;
    uint16_t port;
};

class Addresses : public ::testing::TestWithParam<AddressCase> {};

TEST_P(Addresses, SplitIntoHostAndPortOrAreRefused) {
    const AddressCase& c = GetParam();
    Rfc2217Address address{"unset", 1};
    EXPECT_EQ(parse_rfc2217_address(c.text, &address), c.valid);
    if (c.valid) {
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.port, c.port);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Addresses,
    ::testing::Values(AddressCase{{"host_name"}, "rfc2217://lab-host:7000", true, "lab-host", 7000},
                      AddressCase{{"dotted_name"}, "rfc2217://board.lab.example:2217", true, "board.lab.example", 2217},
                      AddressCase{{"ipv4"}, "rfc2217://127.0.0.1:7000", true, "127.0.0.1", 7000},
                      AddressCase{{"ipv6_in_brackets"}, "rfc2217://[::1]:7000", true, "::1", 7000},
                      AddressCase{{"ipv6_with_zone"}, "rfc2217://[fe80::1%eth0]:7000", true, "fe80::1%eth0", 7000},
                      AddressCase{{"highest_port"}, "rfc2217://h:65535", true, "h", 65535},
                      AddressCase{{"no_port"}, "rfc2217://lab-host", false, "", 0},
                      AddressCase{{"empty_port"}, "rfc2217://lab-host:", false, "", 0},
                      AddressCase{{"port_zero"}, "rfc2217://lab-host:0", false, "", 0},
                      AddressCase{{"port_too_high"}, "rfc2217://lab-host:65536", false, "", 0},
                      AddressCase{{"port_not_a_number"}, "rfc2217://lab-host:70a", false, "", 0},
                      AddressCase{{"port_with_sign"}, "rfc2217://lab-host:+70", false, "", 0},
                      AddressCase{{"path_after_port"}, "rfc2217://lab-host:7000/x", false, "", 0},
                      AddressCase{{"no_host"}, "rfc2217://:7000", false, "", 0},
                      AddressCase{{"nothing"}, "rfc2217://", false, "", 0},
                      AddressCase{{"ipv6_without_brackets"}, "rfc2217://::1:7000", false, "", 0},
                      AddressCase{{"ipv6_without_colon_before_port"}, "rfc2217://[::1]7000", false, "", 0},
                      AddressCase{{"empty_brackets"}, "rfc2217://[]:7000", false, "", 0},
                      AddressCase{{"unclosed_bracket"}, "rfc2217://[::1:7000", false, "", 0},
                      AddressCase{{"space_in_host"}, "rfc2217://lab host:7000", false, "", 0},
                      AddressCase{{"user_in_host"}, "rfc2217://me@lab-host:7000", false, "", 0},
                      AddressCase{{"other_scheme"}, "telnet://lab-host:7000", false, "", 0},
                      AddressCase{{"device_path"}, "/dev/ttyUSB0", false, "", 0}),
    case_name<AddressCase>);

TEST(AddressScheme, OnlyTheSchemeDecidesThatTheNetworkIsMeant) {
    EXPECT_TRUE(is_rfc2217_address("rfc2217://anything"));
    EXPECT_FALSE(is_rfc2217_address("/dev/ttyS0"));
    EXPECT_FALSE(is_rfc2217_address("RFC2217://h:1"));
    EXPECT_FALSE(is_rfc2217_address(nullptr));
}

}  // namespace
