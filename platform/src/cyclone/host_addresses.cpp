#include "host_addresses.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace norvadds {

namespace {

std::array<unsigned char, 12> prefix_of(const unsigned char *bytes) {
    std::array<unsigned char, 12> prefix;
    std::copy(bytes, bytes + 12, prefix.begin());
    return prefix;
}

}  // namespace

void HostAddresses::learn(const unsigned char prefix[12], const unsigned char ipv4[4]) {
    Host host;
    std::copy(ipv4, ipv4 + 4, host.key_bytes.begin());
    remember(prefix, std::move(host));
}

// The sixteen bytes folded into four by exclusive or: the same for every participant of the
// host, which is all that grouping needs of them.
void HostAddresses::learn_ipv6(const unsigned char prefix[12], const unsigned char ipv6[16]) {
    Host host = {};
    for (int i = 0; i < 16; ++i) host.key_bytes[i % 4] ^= ipv6[i];
    char text[INET6_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET6, ipv6, text, sizeof text) != nullptr) host.label = text;
    remember(prefix, std::move(host));
}

void HostAddresses::remember(const unsigned char prefix[12], Host host) {
    std::lock_guard lock(mutex_);
    drop_gone(Clock::now());
    hosts_[prefix_of(prefix)] = std::move(host);
}

void HostAddresses::apply(unsigned char key[16]) const {
    std::lock_guard lock(mutex_);
    auto found = hosts_.find(prefix_of(key));
    if (found != hosts_.end()) std::memcpy(key, found->second.key_bytes.data(), 4);
}

void HostAddresses::left(const unsigned char prefix[12], Clock::time_point now) {
    std::lock_guard lock(mutex_);
    drop_gone(now);
    auto found = hosts_.find(prefix_of(prefix));
    if (found == hosts_.end() || found->second.left_at != Clock::time_point()) return;
    found->second.left_at = now;
    leaving_.push_back(Leaving{found->first, now});
}

// A leaving entry whose participant came back (learnt again since) no longer matches its host's
// time and is passed over.
void HostAddresses::drop_gone(Clock::time_point now) {
    while (!leaving_.empty() && now - leaving_.front().left_at > kLeaveGrace) {
        auto found = hosts_.find(leaving_.front().prefix);
        if (found != hosts_.end() && found->second.left_at == leaving_.front().left_at) hosts_.erase(found);
        leaving_.pop_front();
    }
}

std::size_t HostAddresses::size() const {
    std::lock_guard lock(mutex_);
    return hosts_.size();
}

std::string HostAddresses::label(const unsigned char prefix[12]) const {
    std::lock_guard lock(mutex_);
    auto found = hosts_.find(prefix_of(prefix));
    return found == hosts_.end() ? std::string() : found->second.label;
}

}  // namespace norvadds
