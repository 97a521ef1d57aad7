// Host grouping: the IPv4 address each remote participant announces, by GUID prefix. Keys
// delivered to the monitor carry it in their first four bytes, so that the monitor groups
// participants by host. Filled from participant discovery; read by every converter of samples
// that carry keys. Safe from several threads.
#pragma once

#include <array>
#include <map>
#include <mutex>

namespace norvadds {

class HostAddresses {
public:
    // Remembers the address announced by the participant with this 12-byte GUID prefix.
    void learn(const unsigned char prefix[12], const unsigned char address[4]);
    // Writes the address announced for the key's prefix (its first 12 bytes) over bytes 0-3 of
    // the 16-byte key; a key whose prefix announced no address is left as it is.
    void apply(unsigned char key[16]) const;

private:
    mutable std::mutex mutex_;
    std::map<std::array<unsigned char, 12>, std::array<unsigned char, 4>> addresses_;
};

}  // namespace norvadds
