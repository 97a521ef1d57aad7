// The real executable with --web, without a browser: it serves the page through a broadwayd of
// its own on loopback only, and broadwayd goes with it however it ends (stop signals close the
// window; a crash or SIGKILL leaves broadwayd to the kernel's parent-death signal). When the
// page cannot be served, it says why and exits with status 2.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>

#include "../app/monitor_yaml.h"
#include "cyclone_fixture.h"

using namespace e2e;

namespace {

// A TCP socket on address:port; listening when listen_too, else connected. -1 when it fails.
int tcp_socket(const char *address, int port, bool listen_too) {
    // Zeroed first, so the unused sin_zero padding holds no stray bytes.
    sockaddr_in socket_address{};
    socket_address.sin_family = AF_INET;
    socket_address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address, &socket_address.sin_addr);
    // SOCK_CLOEXEC keeps this descriptor out of any program started later, so a port held by the
    // test is not also held by the monitor it runs.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    auto *any = reinterpret_cast<sockaddr *>(&socket_address);
    // With listen_too, the socket binds and listens with a backlog of one, which is enough to keep
    // the port taken. Otherwise a successful connect shows that something accepts on address:port.
    bool ok = listen_too ? bind(fd, any, sizeof socket_address) == 0 && listen(fd, 1) == 0
                         : connect(fd, any, sizeof socket_address) == 0;
    // On failure the descriptor is closed here, so callers only ever see -1 and never own a
    // half-made socket.
    if (!ok) close(fd);
    return ok ? fd : -1;
}

// True when a TCP connection to address:port succeeds, that is, when something listens there. The
// probe connection is closed at once.
bool accepts(const char *address, int port) {
    int fd = tcp_socket(address, port, false);
    if (fd >= 0) close(fd);
    return fd >= 0;
}

// The response to GET / from 127.0.0.1:port, headers included.
std::string get_page(int port) {
    int fd = tcp_socket("127.0.0.1", port, false);
    if (fd < 0) return "";
    // HTTP/1.0 makes the server close the connection after its reply, and that close is what ends
    // the read loop below.
    const std::string request = "GET / HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    std::string response;
    // A short write leaves the response empty. Otherwise chunks are appended until read returns 0
    // at close, or -1 on error.
    if (write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) response.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return response;
}

// One way for the monitor to end. The name is the test-name suffix and what PrintTo shows, and
// clean_exit says whether a zero exit status is required.
struct Ending {
    int signal_number;
    const char *name;
    bool clean_exit;  // the monitor tears down and exits with 0
};

void PrintTo(const Ending &ending, std::ostream *out) { *out << ending.name; }

class WebTest : public CycloneMonitorTest {
protected:
    WebTest() : port(free_tcp_port()) {
        std::string monitor_file = monitor_yaml::valid("warn");
        // Swaps exactly the 12 characters of "domain_id: 7" for the fixture's domain, so domain 42
        // gives "domain_id: 42". std::string::replace throws out_of_range if that text is absent.
        monitor_file.replace(monitor_file.find("domain_id: 7"), 12, "domain_id: " + std::to_string(domain_id));
        // Both paths go into this process's environment, which programs it starts afterwards
        // inherit.
        setenv("MONITOR_CONFIG", dir.write("monitor.yaml", monitor_file).c_str(), 1);
        setenv("MONITOR_VODAZADA_CONFIG",
               dir.write("monitor_vodazada.yaml", "DDS:\n  transport: cyclone\n  cyclone_config: \"\"\n").c_str(), 1);
    }
    // The same invocation as one command string, the form run_command takes.
    std::string command() const { return std::string(VODAZADA_MONITOR_EXE) + " --web=" + std::to_string(port); }

    const int port;
};

class WebEndingTest : public WebTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(WebEndingTest, ThePageIsServedOnLoopbackOnlyAndBroadwaydEndsWithTheMonitor) {
    Process &monitor = spawn("monitor", {VODAZADA_MONITOR_EXE, "--web=" + std::to_string(port)});
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    // Each spawned process writes its output to <name>.out in the fixture folder. The URL
    // appearing there is taken as the sign that serving has begun.
    ASSERT_TRUE(wait_until([&] { return test_support::read_file(dir.path() + "/monitor.out").find(url) !=
                                        std::string::npos; }))
        << "the monitor never printed " << url;
    const std::string page = get_page(port);
    EXPECT_NE(page.find("200 OK"), std::string::npos) << page;
    EXPECT_NE(page.find("broadway"), std::string::npos) << page;
    EXPECT_FALSE(accepts("127.0.0.2", port)) << "the page is reachable beyond 127.0.0.1";

    // Only the monitor is signalled. broadwayd gets nothing from the test and has to end because
    // its parent did.
    monitor.signal(GetParam().signal_number);
    const int status = monitor.wait();
    // SIGKILL and SIGSEGV leave no chance to tear down, so their status is not checked. For them
    // only broadwayd's end below matters.
    if (GetParam().clean_exit) {
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // Up to 5 s for the port to stop accepting, since broadwayd's end may lag behind the
    // monitor's.
    EXPECT_TRUE(wait_until([&] { return !accepts("127.0.0.1", port); }, std::chrono::seconds(5)))
        << "broadwayd still serves the page 5 s after the monitor ended by " << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Endings, WebEndingTest,
                         ::testing::Values(Ending{SIGTERM, "SIGTERM", true}, Ending{SIGINT, "SIGINT", true},
                                           Ending{SIGKILL, "SIGKILL", false}, Ending{SIGSEGV, "SIGSEGV", false}),
                         [](const ::testing::TestParamInfo<Ending> &info) { return std::string(info.param.name); });

TEST_F(WebTest, TwoMonitorsServeTwoPagesEachOnAFreeDisplay) {
    const int second_port = free_tcp_port();
    // Both monitors are started before either is checked, so they run side by side.
    spawn("first", {VODAZADA_MONITOR_EXE, "--web=" + std::to_string(port)});
    spawn("second", {VODAZADA_MONITOR_EXE, "--web=" + std::to_string(second_port)});
    for (const char *name : {"first", "second"})
        EXPECT_TRUE(wait_until([&] { return test_support::read_file(dir.path() + "/" + name + ".out").find(
                                                "served at") != std::string::npos; }))
            << "the " << name << " monitor never served its page";
    // Both pages must answer while both monitors are still running.
    EXPECT_NE(get_page(port).find("200 OK"), std::string::npos);
    EXPECT_NE(get_page(second_port).find("200 OK"), std::string::npos);
}

TEST_F(WebTest, WhenThePageCannotBeServedItSaysWhyAndExitsWith2) {
    // The listening socket holds the port for the whole run and is closed only after run_command
    // has returned.
    const int taken = tcp_socket("127.0.0.1", port, true);
    ASSERT_GE(taken, 0);
    // run_command waits for the monitor to finish, so its exit status and output are final here.
    test_support::CommandResult port_taken = test_support::run_command(command());
    close(taken);
    EXPECT_EQ(port_taken.exit_status, 2);
    EXPECT_NE(port_taken.output.find("broadwayd could not serve http://127.0.0.1:" + std::to_string(port) + "/"),
              std::string::npos)
        << port_taken.output;
    // The system's EADDRINUSE message must reach the output too, not only the URL.
    EXPECT_NE(port_taken.output.find("Address already in use"), std::string::npos) << port_taken.output;

    // The assignment prefix empties the search path for this one command, so broadwayd cannot be
    // found.
    test_support::CommandResult no_broadwayd = test_support::run_command("PATH=/nonexistent " + command());
    EXPECT_EQ(no_broadwayd.exit_status, 2);
    EXPECT_NE(no_broadwayd.output.find("cannot run broadwayd"), std::string::npos) << no_broadwayd.output;
    // Nothing may be left listening on the port once the failed monitor has exited.
    EXPECT_FALSE(accepts("127.0.0.1", port));
}

}  // namespace
