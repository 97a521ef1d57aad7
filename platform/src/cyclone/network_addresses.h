// Reads the locator list that Cyclone DDS announces in the participant property
// "__NetworkAddresses", e.g. "udp/127.0.0.1:7410@1,udp6/[::1]:7410@1".
#pragma once

#include <array>
#include <optional>

namespace norvadds {

// The first unicast IPv4 address of a udp or tcp locator in the list, or std::nullopt when
// there is none (no list, "localprocess", IPv6 only, multicast only, or text that is not a
// locator list).
std::optional<std::array<unsigned char, 4>> first_unicast_ipv4(const char *locators);

// The first unicast IPv6 address of a udp6 or tcp6 locator ("udp6/[addr]:port@interface") in
// the list, or std::nullopt when there is none.
std::optional<std::array<unsigned char, 16>> first_unicast_ipv6(const char *locators);

}  // namespace norvadds
