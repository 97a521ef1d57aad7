// Peers that announce only IPv6 addresses: two ddsperf processes and the monitor on the IPv6
// loopback. Both participants must be filed under one host, labelled with the IPv6 address
// (not under texts made from their GUIDs), and their readers must still map to them.
#include <map>
#include <string>

#include "cyclone_fixture.h"

namespace e2e {

namespace {

// IPv6 only: the loopback address, no multicast, unicast discovery to [::1].
std::string ipv6_loopback_cyclone_xml() {
    return "<CycloneDDS><Domain Id=\"any\"><General><Interfaces><NetworkInterface address=\"::1\"/>"
           "</Interfaces><AllowMulticast>false</AllowMulticast><Transport>udp6</Transport></General>"
           "<Discovery><ParticipantIndex>auto</ParticipantIndex><MaxAutoParticipantIndex>50"
           "</MaxAutoParticipantIndex><Peers><Peer Address=\"[::1]\"/></Peers>"
           "<LeaseDuration>3s</LeaseDuration></Discovery></Domain></CycloneDDS>";
}

}  // namespace

using Ipv6Test = CycloneMonitorTest;

TEST_F(Ipv6Test, PeersOnTheIpv6LoopbackShareOneHostLabelledWithItsAddress) {
    const std::string domain = "-i" + std::to_string(domain_id);
    spawn("publisher", {"ddsperf", domain, "-D600", "pub"}, ipv6_loopback_cyclone_xml());
    spawn("subscriber", {"ddsperf", domain, "-D600", "sub"}, ipv6_loopback_cyclone_xml());
    start_monitor(ipv6_loopback_cyclone_xml());

    Hosts seen;
    wait_until([&] {
        seen = hosts();
        return seen.participants.size() == 1 && seen.participants.count("::1") &&
               seen.participants.at("::1") == 2 && seen.readers.count("::1") && seen.readers.at("::1") >= 2;
    });
    std::string rows;
    for (const auto &[host, count] : seen.participants) rows += " " + host + "(" + std::to_string(count) + ")";
    EXPECT_EQ(seen.participants, (std::map<std::string, int>{{"::1", 2}})) << "participants by host:" << rows;
    EXPECT_GE(seen.readers["::1"], 2) << "each ddsperf has a reader, filed under its participant's host";
}

}  // namespace e2e
