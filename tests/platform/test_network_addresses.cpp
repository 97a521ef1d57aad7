// The host address read from the locator list a Cyclone DDS peer announces: any text from the
// network gives an address or none, never a crash.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cyclone/network_addresses.h"
#include "test_support.h"

namespace {

struct Case {
    const char *locators;
    const char *expected;  // dotted address, or nullptr for none
};

std::string dotted(const std::optional<std::array<unsigned char, 4>> &address) {
    if (!address) return "none";
    return std::to_string((*address)[0]) + "." + std::to_string((*address)[1]) + "." +
           std::to_string((*address)[2]) + "." + std::to_string((*address)[3]);
}

class FirstUnicastIpv4 : public ::testing::TestWithParam<Case> {};

TEST_P(FirstUnicastIpv4, ReadsTheFirstUsableLocator) {
    const Case &c = GetParam();
    EXPECT_EQ(dotted(norvadds::first_unicast_ipv4(c.locators)), c.expected ? c.expected : "none");
}

const Case kCases[] = {
    {"udp/127.0.0.1:21160@1", "127.0.0.1"},
    {"udp/10.1.2.3:7410@2,udp/127.0.0.1:7410@1", "10.1.2.3"},
    {"udp6/[::1]:7410@1,udp/192.168.5.6:7410@3", "192.168.5.6"},
    {"udp/239.255.0.1:7400@2,udp/10.0.0.9:7410@2", "10.0.0.9"},
    {"tcp/10.0.0.7:7410@2", "10.0.0.7"},
    {"udp/0.0.0.0:7410@1", nullptr},
    {"localprocess", nullptr},
    {"", nullptr},
    {nullptr, nullptr},
    {"udp/", nullptr},
    {"udp/999.1.1.1:1@1", nullptr},
    {"shm/127.0.0.1:1@1", nullptr},
    {",,,", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Locators, FirstUnicastIpv4, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             return test_support::test_name_of(
                                 std::to_string(info.index) + "_" + (info.param.locators ? info.param.locators : "null"));
                         });

}  // namespace
