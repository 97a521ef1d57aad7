// The transport's table of host addresses: a participant that left keeps its address for the
// grace period (samples about it still on their way are grouped as before), then it is gone;
// one that comes back first keeps it.
#include <gtest/gtest.h>

#include <array>

#include "cyclone/host_addresses.h"

namespace {

using norvadds::HostAddresses;
using std::chrono::seconds;

std::array<unsigned char, 12> prefix(unsigned char byte) {
    std::array<unsigned char, 12> p;
    p.fill(byte);
    return p;
}

// The first four bytes a key of the prefix gets.
std::array<unsigned char, 4> host_bytes(const HostAddresses &addresses, unsigned char byte) {
    unsigned char key[16] = {};
    std::copy_n(prefix(byte).data(), 12, key);
    addresses.apply(key);
    return {key[0], key[1], key[2], key[3]};
}

TEST(HostAddresses, ALeftParticipantsAddressGoesAfterTheGracePeriod) {
    const unsigned char loopback[4] = {127, 0, 0, 1};
    const std::array<unsigned char, 4> applied = {127, 0, 0, 1};
    HostAddresses addresses;
    for (unsigned char p = 1; p <= 3; ++p) addresses.learn(prefix(p).data(), loopback);
    HostAddresses::Clock::time_point start = HostAddresses::Clock::now();

    addresses.left(prefix(1).data(), start);
    addresses.left(prefix(2).data(), start);
    addresses.learn(prefix(2).data(), loopback);  // it came back
    addresses.left(prefix(3).data(), start + HostAddresses::kLeaveGrace - seconds(1));
    EXPECT_EQ(host_bytes(addresses, 1), applied) << "still within the grace period";

    addresses.left(prefix(9).data(), start + HostAddresses::kLeaveGrace + seconds(1));  // time passes
    EXPECT_EQ(addresses.size(), 2u);
    EXPECT_EQ(host_bytes(addresses, 1), (std::array<unsigned char, 4>{1, 1, 1, 1}))
        << "gone: the key keeps its own bytes";
    EXPECT_EQ(host_bytes(addresses, 2), applied) << "came back within the grace period";
    EXPECT_EQ(host_bytes(addresses, 3), applied) << "left later, still within its grace period";
}

}  // namespace
