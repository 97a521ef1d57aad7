#include "network_addresses.h"

#include <arpa/inet.h>

#include <string>

namespace norvadds {

namespace {

// "kind/a.b.c.d:port@interface": the IPv4 address of a udp or tcp locator.
std::optional<std::array<unsigned char, 4>> ipv4_of_locator(const std::string &locator) {
    const std::size_t slash = locator.find('/');
    if (slash == std::string::npos) return std::nullopt;
    const std::string kind = locator.substr(0, slash);
    if (kind != "udp" && kind != "tcp") return std::nullopt;
    const std::size_t colon = locator.find(':', slash);
    const std::string host = locator.substr(slash + 1, colon == std::string::npos
                                                           ? std::string::npos
                                                           : colon - slash - 1);
    std::array<unsigned char, 4> address;
    if (inet_pton(AF_INET, host.c_str(), address.data()) != 1) return std::nullopt;
    const bool multicast = address[0] >= 224 && address[0] <= 239;
    const bool unspecified = address == std::array<unsigned char, 4>{};
    if (multicast || unspecified) return std::nullopt;
    return address;
}

}  // namespace

std::optional<std::array<unsigned char, 4>> first_unicast_ipv4(const char *locators) {
    if (locators == nullptr) return std::nullopt;
    const std::string list = locators;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find_first_of(", ", start);
        if (end == std::string::npos) end = list.size();
        if (auto address = ipv4_of_locator(list.substr(start, end - start))) return address;
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace norvadds
