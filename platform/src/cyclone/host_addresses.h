// Host grouping: the host address each remote participant announces, by GUID prefix. Keys
// delivered to the monitor carry four bytes of it in their first four bytes, so that the
// monitor groups participants by host: an IPv4 address itself, or for a peer that announces
// only IPv6 addresses four bytes folded from its IPv6 address, which then travels as text (the
// host label) in the participant's discovery sample. Filled from participant discovery; read
// by every converter of samples that carry keys. A participant that left is forgotten after a
// grace period, so that the table stays as small as the domain while participants come and go.
// Safe from several threads.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace norvadds {

class HostAddresses {
public:
    using Clock = std::chrono::steady_clock;
    // How long the address of a participant that left is still applied: samples about it and
    // its writers and readers that are still on their way keep their host bytes.
    static constexpr std::chrono::seconds kLeaveGrace{60};

    // Remembers the IPv4 address announced by the participant with this 12-byte GUID prefix.
    void learn(const unsigned char prefix[12], const unsigned char ipv4[4]);
    // Remembers the IPv6 address of a participant that announced no IPv4 address.
    void learn_ipv6(const unsigned char prefix[12], const unsigned char ipv6[16]);
    // Writes the address bytes learnt for the key's prefix (its first 12 bytes) over bytes 0-3
    // of the 16-byte key; a key whose prefix announced no address is left as it is.
    void apply(unsigned char key[16]) const;
    // The IPv6 address text learnt for the prefix, or "" (IPv4 or no address).
    std::string label(const unsigned char prefix[12]) const;
    // The participant left at now: its address goes once it has been gone for kLeaveGrace,
    // unless it is learnt again before. Addresses of participants gone for longer go now.
    void left(const unsigned char prefix[12], Clock::time_point now = Clock::now());
    // How many participants' addresses are held.
    std::size_t size() const;

private:
    using Prefix = std::array<unsigned char, 12>;
    struct Host {
        std::array<unsigned char, 4> key_bytes;
        std::string label;
        Clock::time_point left_at;  // the epoch while the participant is present
    };
    struct Leaving {
        Prefix prefix;
        Clock::time_point left_at;
    };
    void remember(const unsigned char prefix[12], Host host);
    void drop_gone(Clock::time_point now);

    mutable std::mutex mutex_;
    std::map<Prefix, Host> hosts_;
    std::deque<Leaving> leaving_;  // in the order they left
};

}  // namespace norvadds
