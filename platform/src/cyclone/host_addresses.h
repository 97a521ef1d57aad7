// Host grouping: the host address each remote participant announces, by GUID prefix. Keys
// delivered to the monitor carry four bytes of it in their first four bytes, so that the
// monitor groups participants by host: an IPv4 address itself, or for a peer that announces
// only IPv6 addresses four bytes folded from its IPv6 address, which then travels as text (the
// host label) in the participant's discovery sample. Filled from participant discovery; read
// by every converter of samples that carry keys. Safe from several threads.
#pragma once

#include <array>
#include <map>
#include <mutex>
#include <string>

namespace norvadds {

class HostAddresses {
public:
    // Remembers the IPv4 address announced by the participant with this 12-byte GUID prefix.
    void learn(const unsigned char prefix[12], const unsigned char ipv4[4]);
    // Remembers the IPv6 address of a participant that announced no IPv4 address.
    void learn_ipv6(const unsigned char prefix[12], const unsigned char ipv6[16]);
    // Writes the address bytes learnt for the key's prefix (its first 12 bytes) over bytes 0-3
    // of the 16-byte key; a key whose prefix announced no address is left as it is.
    void apply(unsigned char key[16]) const;
    // The IPv6 address text learnt for the prefix, or "" (IPv4 or no address).
    std::string label(const unsigned char prefix[12]) const;

private:
    struct Host {
        std::array<unsigned char, 4> key_bytes;
        std::string label;
    };
    void remember(const unsigned char prefix[12], Host host);

    mutable std::mutex mutex_;
    std::map<std::array<unsigned char, 12>, Host> hosts_;
};

}  // namespace norvadds
