// The monitor across hosts: two network namespaces stand for two machines, each joined to the
// root namespace (where the monitor runs) by a veth pair. A ddsperf in each namespace must show
// up under its own namespace's address, which the monitor takes from the participant's
// announced network addresses; its endpoints must be filed under the same host.
//
// Needs root and iproute2; skipped otherwise. Namespaces and veths carry the process id in their
// names and are removed on every path.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <norvadds/dds.h>

#include "cyclone_fixture.h"
#include "orrery_monitor.h"

namespace e2e {

namespace {

// Runs a shell command; returns its exit status and puts its output (both streams) in output.
int run(const std::string &command, std::string *output = nullptr) {
    FILE *pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    std::string text;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
    const int status = pclose(pipe);
    if (output != nullptr) *output = text;
    return status;
}

// No multicast; discovery by unicast to the peers only, through the named interfaces.
std::string cyclone_xml(const std::vector<std::string> &interfaces, const std::vector<std::string> &peers) {
    std::string xml = "<CycloneDDS><Domain Id=\"any\"><General><Interfaces>";
    for (const std::string &name : interfaces) xml += "<NetworkInterface name=\"" + name + "\"/>";
    xml += "</Interfaces><AllowMulticast>false</AllowMulticast></General><Discovery>"
           "<ParticipantIndex>auto</ParticipantIndex><MaxAutoParticipantIndex>50"
           "</MaxAutoParticipantIndex><Peers>";
    for (const std::string &peer : peers) xml += "<Peer Address=\"" + peer + "\"/>";
    return xml + "</Peers><LeaseDuration>3s</LeaseDuration></Discovery></Domain></CycloneDDS>";
}

// One namespace and its veth pair: <name>r in the root namespace at <subnet>.1, <name>n inside
// at <subnet>.2, with a default route back through the root side (so that the namespace
// reaches every address the monitor announces, not only the one on its own link).
struct Link {
    std::string name, subnet;
    std::string root_end() const { return name + "r"; }
    std::string inner_end() const { return name + "n"; }
    std::string root_address() const { return subnet + ".1"; }
    std::string inner_address() const { return subnet + ".2"; }
};

// Creates the links on construction; error() says what failed, if anything. Removes them on
// destruction, whatever state they are in.
class Namespaces {
public:
    explicit Namespaces(const std::vector<Link> &links) : links_(links) {
        remove();  // leftovers of an earlier process of the same id
        for (const Link &link : links_) {
            const std::string in_ns = "ip netns exec " + link.name + " ";
            for (const std::string &command : {
                     "ip netns add " + link.name,
                     "ip link add " + link.root_end() + " type veth peer name " + link.inner_end(),
                     "ip link set " + link.inner_end() + " netns " + link.name,
                     "ip addr add " + link.root_address() + "/24 dev " + link.root_end(),
                     "ip link set " + link.root_end() + " up",
                     in_ns + "ip addr add " + link.inner_address() + "/24 dev " + link.inner_end(),
                     in_ns + "ip link set " + link.inner_end() + " up",
                     in_ns + "ip route add default via " + link.root_address(),
                 }) {
                std::string output;
                if (run(command, &output) != 0) {
                    error_ = "`" + command + "` failed: " + output;
                    return;
                }
            }
        }
    }
    ~Namespaces() { remove(); }
    Namespaces(const Namespaces &) = delete;
    Namespaces &operator=(const Namespaces &) = delete;

    const std::string &error() const { return error_; }

private:
    // Deleting the root end removes the pair even while a process still holds the namespace.
    void remove() {
        for (const Link &link : links_) {
            run("ip link del " + link.root_end());
            run("ip netns del " + link.name);
        }
    }

    std::vector<Link> links_;
    std::string error_;
};

}  // namespace

class NamespacesTest : public CycloneMonitorTest {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root; this test runs as uid " << geteuid();
        if (run("command -v ip") != 0) GTEST_SKIP() << "no `ip` command (Debian package iproute2)";
        // Two /24 subnets of 10.77 chosen by the process id, so that parallel runs do not clash.
        const int third = 1 + 2 * (getpid() % 127);
        const std::string id = std::to_string(getpid());
        links_ = {{"vza" + id, "10.77." + std::to_string(third)},
                  {"vzb" + id, "10.77." + std::to_string(third + 1)}};
        namespaces_ = std::make_unique<Namespaces>(links_);
        if (!namespaces_->error().empty())
            GTEST_SKIP() << "cannot make network namespaces: " << namespaces_->error();
    }

    void TearDown() override {
        CycloneMonitorTest::TearDown();  // the monitor and the processes go before the namespaces
        namespaces_.reset();
    }

    // ddsperf with a reader, inside the link's namespace, talking to the root side only.
    void start_ddsperf(const Link &link) {
        spawn(link.name, {"ip", "netns", "exec", link.name, "env",
                          "CYCLONEDDS_URI=" + cyclone_xml({link.inner_end()}, {link.root_address()}),
                          "ddsperf", "-i" + std::to_string(domain_id), "-D600", "sub"});
    }

    // The monitor in this process, on the root ends of both links.
    void start_monitor_on_links() {
        std::vector<std::string> interfaces, peers;
        for (const Link &link : links_) {
            interfaces.push_back(link.root_end());
            peers.push_back(link.inner_address());
        }
        start_monitor(cyclone_xml(interfaces, peers));
    }

    std::vector<Link> links_;

private:
    std::unique_ptr<Namespaces> namespaces_;
};

// One ddsperf per namespace: the monitor holds exactly two participants, one under each
// namespace's address (not the root side's, not a loopback or GUID-derived one), and each
// participant's readers sit under the same host.
TEST_F(NamespacesTest, EachNamespaceIsAHostOfItsOwn) {
    for (const Link &link : links_) start_ddsperf(link);
    start_monitor_on_links();

    const std::string a = links_[0].inner_address(), b = links_[1].inner_address();
    Hosts seen;
    wait_until([&] {
        seen = hosts();
        return seen.participants.count(a) && seen.participants.count(b) &&
               seen.readers.count(a) && seen.readers.count(b);
    });
    std::string rows;
    for (const auto &[address, count] : seen.participants) rows += " " + address + "(" + std::to_string(count) + ")";
    EXPECT_EQ(seen.participants, (std::map<std::string, int>{{a, 1}, {b, 1}})) << "participants by host:" << rows;
    EXPECT_GT(seen.readers[a], 0) << "no reader of the participant at " << a;
    EXPECT_GT(seen.readers[b], 0) << "no reader of the participant at " << b;
}

}  // namespace e2e
