// The host addresses read from the locator list a Cyclone DDS peer announces: any text from the
// network gives an address or none, never a crash.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cyclone/network_addresses.h"
#include "test_support.h"

namespace {

// One row per locator list; a null locators pointer stands for a peer that announced no list at
// all.
struct Case {
    const char *locators;
    const char *ipv4;  // the first unicast IPv4 address, or nullptr for none
    const char *ipv6;  // the first unicast IPv6 address, or nullptr for none
};

// Gives the text the cases compare against: "none" for an empty optional, else the inet_ntop form,
// with the family taken from the array size (4 bytes is IPv4, any other IPv6), so one template
// serves both readers; INET6_ADDRSTRLEN fits either family.
template <std::size_t Size>
std::string text_of(const std::optional<std::array<unsigned char, Size>> &address) {
    if (!address) return "none";
    char text[INET6_ADDRSTRLEN];
    return inet_ntop(Size == 4 ? AF_INET : AF_INET6, address->data(), text, sizeof text);
}

class FirstUnicastAddress : public ::testing::TestWithParam<Case> {};

TEST_P(FirstUnicastAddress, ReadsTheFirstUsableLocatorOfEachFamily) {
    const Case &c = GetParam();
    // Comparing text rather than bytes shows the address read when a case fails, and a null
    // expectation becomes "none", the same text text_of gives for no address.
    EXPECT_EQ(text_of(norvadds::first_unicast_ipv4(c.locators)), c.ipv4 ? c.ipv4 : "none");
    EXPECT_EQ(text_of(norvadds::first_unicast_ipv6(c.locators)), c.ipv6 ? c.ipv6 : "none");
}

const Case kCases[] = {
    {"udp/127.0.0.1:21160@1", "127.0.0.1", nullptr},
    {"udp/10.1.2.3:7410@2,udp/127.0.0.1:7410@1", "10.1.2.3", nullptr},
    {"udp6/[::1]:7410@1,udp/192.168.5.6:7410@3", "192.168.5.6", "::1"},
    {"udp/239.255.0.1:7400@2,udp/10.0.0.9:7410@2", "10.0.0.9", nullptr},
    {"tcp/10.0.0.7:7410@2", "10.0.0.7", nullptr},
    {"udp/0.0.0.0:7410@1", nullptr, nullptr},
    {"localprocess", nullptr, nullptr},
    {"", nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {"udp/", nullptr, nullptr},
    {"udp/999.1.1.1:1@1", nullptr, nullptr},
    {"shm/127.0.0.1:1@1", nullptr, nullptr},
    {",,,", nullptr, nullptr},
    {"udp6/[ff02::1]:7400@1,tcp6/[2001:db8::7]:7410@2", nullptr, "2001:db8::7"},
    {"udp6/[::]:7410@1", nullptr, nullptr},
    {"udp6/[::1:7410@1", nullptr, nullptr},
    {"udp6/::1:7410@1", nullptr, nullptr},
    {"udp/[::1]:7410@1", nullptr, nullptr},
    {"udp6/[]:1@1", nullptr, nullptr},
    {"udp6/[zz::1]:1@1", nullptr, nullptr},
    {"udp6/[127.0.0.1]:1@1", nullptr, nullptr},
};

// Each name starts with the case index, so rows whose locator text is alike still get names of
// their own.
INSTANTIATE_TEST_SUITE_P(Locators, FirstUnicastAddress, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             return test_support::test_name_of(
                                 std::to_string(info.index) + "_" + (info.param.locators ? info.param.locators : "null"));
                         });

}  // namespace
