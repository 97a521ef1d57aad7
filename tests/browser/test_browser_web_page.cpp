// End to end in a real browser: the demo domain on loopback, the monitor serving its window with
// --web, and Debian's chromium driven by puppeteer-core (web_page.mjs) clicking in the page. The
// monitor logs at debug level to a file, where the script finds the rows' areas and the entity
// the detail panel shows.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>

#include <string>

#include "../app/monitor_yaml.h"
#include "../e2e/cyclone_fixture.h"
#include "../e2e/demo_domain.h"

using namespace e2e;

namespace {

// The demo domain alone, or beside participants with the monitoring agent (statistics every
// second each), the load under which the page must stay responsive.
struct Load {
    int agents;
    const char *name;
};

void PrintTo(const Load &load, std::ostream *out) { *out << load.name; }

class BrowserTest : public CycloneMonitorTest, public ::testing::WithParamInterface<Load> {};

TEST_P(BrowserTest, TheDemoWindowIsDrawnInThePageAndAClickSelectsTheClickedWriter) {
    if (access("/usr/bin/chromium", X_OK) != 0) GTEST_SKIP() << "needs Debian's chromium (scripts/install-deps)";
    if (GetParam().agents > 0) {
#ifdef AGENT_PARTICIPANTS_EXE
        spawn("agents", {AGENT_PARTICIPANTS_EXE, std::to_string(domain_id), std::to_string(GetParam().agents)});
        ASSERT_TRUE(wait_until([&] {
            return test_support::read_file(dir.path() + "/agents.out").find("ready") != std::string::npos;
        }, std::chrono::seconds(60))) << "the agents' participants never got ready";
#else
        GTEST_SKIP() << "needs the benchmarks' agent participants (VODAZADA_BENCHMARKS)";
#endif
    }
    const std::string log_path = dir.path() + "/monitor.log";
    std::string monitor_file = monitor_yaml::file(monitor_yaml::monitoring_section(),
                                                  monitor_yaml::data_capture_section(),
                                                  monitor_yaml::file_logging(log_path, "debug", "104857600"));
    monitor_file.replace(monitor_file.find("domain_id: 7"), 12, "domain_id: " + std::to_string(domain_id));
    setenv("MONITOR_CONFIG", dir.write("monitor.yaml", monitor_file).c_str(), 1);
    setenv("MONITOR_VODAZADA_CONFIG",
           dir.write("monitor_vodazada.yaml", "DDS:\n  transport: cyclone\n  cyclone_config: \"\"\n").c_str(), 1);

    spawn("demo", demo_command(VODAZADA_DEMO_EXE, dir, domain_id, 600));
    const int port = free_tcp_port();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    Process &monitor = spawn("monitor", {VODAZADA_MONITOR_EXE, "--web=" + std::to_string(port)});
    ASSERT_TRUE(wait_until([&] {
        return test_support::read_file(dir.path() + "/monitor.out").find(url) != std::string::npos;
    })) << "the monitor never served its page";

    std::filesystem::create_directories(VODAZADA_SCREENSHOT_DIR);
    const std::string screenshot = std::string(VODAZADA_SCREENSHOT_DIR) + "/web_page_" + GetParam().name + ".png";
    test_support::CommandResult browser = test_support::run_command(
        "node " BROWSER_SCRIPT " " + url + " " + std::to_string(monitor.pid()) + " " + log_path + " " + screenshot);
    std::printf("%s", browser.output.c_str());
    EXPECT_EQ(browser.exit_status, 0) << "the browser script failed (its output is above)";
}

INSTANTIATE_TEST_SUITE_P(Loads, BrowserTest,
                         ::testing::Values(Load{0, "Demo"}, Load{200, "DemoAnd200Agents"}),
                         [](const ::testing::TestParamInfo<Load> &info) { return std::string(info.param.name); });

}  // namespace
