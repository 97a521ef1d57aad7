/*
 * Picks the first unicast IPv4 or IPv6 address out of a locator list. first_of splits the list at
 * commas and spaces and tries each piece in order. The per-family readers get the host text from
 * host_of_locator, parse it with inet_pton and reject multicast and all-zero addresses.
 */
#include "network_addresses.h"

#include <arpa/inet.h>

#include <string>

namespace norvadds {

namespace {

// The address text of a locator "kind/host:port@interface" whose kind is one of the two given;
// an IPv6 host is written in brackets.
std::optional<std::string> host_of_locator(const std::string &locator, const char *udp_kind,
                                           const char *tcp_kind) {
    // Text without a slash, such as "localprocess", is no locator of either kind.
    const std::size_t slash = locator.find('/');
    if (slash == std::string::npos) return std::nullopt;
    const std::string kind = locator.substr(0, slash);
    if (kind != udp_kind && kind != tcp_kind) return std::nullopt;
    const std::string rest = locator.substr(slash + 1);
    if (!rest.empty() && rest[0] == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string::npos) return std::nullopt;
        // "[::1]:7410@1" gives "::1"; an opening bracket without a closing one is rejected.
        return rest.substr(1, close - 1);
    }
    return rest.substr(0, rest.find(':'));
}

std::optional<std::array<unsigned char, 4>> unicast_ipv4_of(const std::string &locator) {
    const auto host = host_of_locator(locator, "udp", "tcp");
    std::array<unsigned char, 4> address;
    if (!host || inet_pton(AF_INET, host->c_str(), address.data()) != 1) return std::nullopt;
    // First octets 224 to 239 are IPv4 multicast.
    const bool multicast = address[0] >= 224 && address[0] <= 239;
    const bool unspecified = address == std::array<unsigned char, 4>{};
    if (multicast || unspecified) return std::nullopt;
    return address;
}

std::optional<std::array<unsigned char, 16>> unicast_ipv6_of(const std::string &locator) {
    const auto host = host_of_locator(locator, "udp6", "tcp6");
    std::array<unsigned char, 16> address;
    if (!host || inet_pton(AF_INET6, host->c_str(), address.data()) != 1) return std::nullopt;
    const bool multicast = address[0] == 0xff;
    const bool unspecified = address == std::array<unsigned char, 16>{};
    if (multicast || unspecified) return std::nullopt;
    return address;
}

// The first locator of the comma- or space-separated list for which read gives an address.
template <typename Read>
auto first_of(const char *locators, Read read) -> decltype(read(std::string())) {
    if (locators == nullptr) return std::nullopt;
    const std::string list = locators;
    std::size_t start = 0;
    // Empty pieces from doubled or trailing separators reach read and are rejected there; an empty
    // list yields one empty piece and then std::nullopt.
    while (start <= list.size()) {
        std::size_t end = list.find_first_of(", ", start);
        if (end == std::string::npos) end = list.size();
        if (auto address = read(list.substr(start, end - start))) return address;
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::array<unsigned char, 4>> first_unicast_ipv4(const char *locators) {
    return first_of(locators, unicast_ipv4_of);
}

std::optional<std::array<unsigned char, 16>> first_unicast_ipv6(const char *locators) {
    return first_of(locators, unicast_ipv6_of);
}

}  // namespace norvadds
