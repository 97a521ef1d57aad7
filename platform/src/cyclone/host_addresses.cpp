#include "host_addresses.h"

#include <algorithm>
#include <cstring>

namespace norvadds {

void HostAddresses::learn(const unsigned char prefix[12], const unsigned char address[4]) {
    std::array<unsigned char, 12> key;
    std::array<unsigned char, 4> value;
    std::copy(prefix, prefix + 12, key.begin());
    std::copy(address, address + 4, value.begin());
    std::lock_guard lock(mutex_);
    addresses_[key] = value;
}

void HostAddresses::apply(unsigned char key[16]) const {
    std::array<unsigned char, 12> prefix;
    std::copy(key, key + 12, prefix.begin());
    std::lock_guard lock(mutex_);
    auto found = addresses_.find(prefix);
    if (found != addresses_.end()) std::memcpy(key, found->second.data(), 4);
}

}  // namespace norvadds
