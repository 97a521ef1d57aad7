// The real executable under a display, stopped by SIGTERM or SIGINT: it takes the same teardown
// as when its window is closed, so peers see its participant leave at once (not when its lease
// runs out), and it exits with status 0. Its window loads no OpenGL driver.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "../app/monitor_yaml.h"
#include "cyclone_fixture.h"

using namespace e2e;

namespace {

struct StopSignal {
    int number;
    const char *name;
};

void PrintTo(const StopSignal &stop_signal, std::ostream *out) { *out << stop_signal.name; }

class MonitorWindowTest : public CycloneMonitorTest {
protected:
    // The monitor executable on this test's domain; Cyclone DDS follows the loopback
    // configuration that every spawned process gets.
    Process &start_executable() {
        std::string monitor_file = monitor_yaml::valid("warn");
        monitor_file.replace(monitor_file.find("domain_id: 7"), 12, "domain_id: " + std::to_string(domain_id));
        setenv("MONITOR_CONFIG", dir.write("monitor.yaml", monitor_file).c_str(), 1);
        setenv("MONITOR_VODAZADA_CONFIG",
               dir.write("monitor_vodazada.yaml", "DDS:\n  transport: cyclone\n  cyclone_config: \"\"\n").c_str(), 1);
        return spawn("monitor", {VODAZADA_MONITOR_EXE});
    }
};

class StopSignalTest : public MonitorWindowTest, public ::testing::WithParamInterface<StopSignal> {};

// The process's mapped files that belong to an OpenGL driver.
std::vector<std::string> gl_driver_files(pid_t pid) {
    std::vector<std::string> found;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);)
        for (const char *driver : {"libGLX_mesa", "_dri.so", "libLLVM"})
            if (line.find(driver) != std::string::npos) found.push_back(line.substr(line.rfind(' ') + 1));
    return found;
}

// The window draws no OpenGL. GDK is told so before GTK's options are parsed (where it first reads
// the setting), so the GL driver (on a software display, a whole compiler: some 55 MiB) is never
// loaded.
TEST_F(MonitorWindowTest, TheWindowLoadsNoOpenGlDriver) {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (the test command runs under Xvfb)";
    unsetenv("GDK_GL");
    start_probe();
    Process &monitor = start_executable();
    DDS_EntityKey_t participant = {};
    ASSERT_TRUE(wait_for_monitor_participant(&participant)) << "the monitor's participant never appeared";
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the window is built and drawn meanwhile
    EXPECT_EQ(gl_driver_files(monitor.pid()), std::vector<std::string>{});
}

TEST_P(StopSignalTest, TheParticipantLeavesAtOnceAndTheExitStatusIs0) {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (the test command runs under Xvfb)";
    start_probe();
    Process &monitor = start_executable();
    DDS_EntityKey_t participant = {};
    ASSERT_TRUE(wait_for_monitor_participant(&participant)) << "the monitor's participant never appeared";

    monitor.signal(GetParam().number);
    EXPECT_TRUE(wait_until([&] { return seen_alive(probe(), participant, false); }, std::chrono::seconds(1)))
        << "the monitor's participant was still there 1 s after " << GetParam().name
        << ": it was not deleted, and peers keep it until its lease expires";
    const int status = monitor.wait();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest,
                         ::testing::Values(StopSignal{SIGTERM, "SIGTERM"}, StopSignal{SIGINT, "SIGINT"}),
                         [](const ::testing::TestParamInfo<StopSignal> &info) { return std::string(info.param.name); });

}  // namespace
