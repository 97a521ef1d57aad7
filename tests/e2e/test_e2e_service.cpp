// The monitor as a service (--no-window) end to end: the real executable, without a display, on
// the demo domain over loopback. It takes its files and its domain from the command line in place
// of the variables and the file's domain id, and on SIGTERM or SIGINT it leaves the domain at once
// and exits with status 0. --domain likewise points a snapshot at the domain where ddsperf runs.
#include <signal.h>
#include <sys/wait.h>

#include <ostream>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "../app/monitor_yaml.h"
#include "cyclone_fixture.h"
#include "demo_domain.h"

using namespace e2e;
using json = nlohmann::json;

namespace {

// No test runs on this domain: a monitor that kept the file's domain would see nobody.
const char FILE_DOMAIN[] = "domain_id: 232";

struct StopSignal {
    int number;
    const char *name;
};

void PrintTo(const StopSignal &stop_signal, std::ostream *out) { *out << stop_signal.name; }

std::string on_file_domain(std::string monitor_file) {
    return monitor_file.replace(monitor_file.find("domain_id: 7"), 12, FILE_DOMAIN);
}

class ServiceTest : public CycloneMonitorTest, public ::testing::WithParamInterface<StopSignal> {
protected:
    // The variables name files that would keep the monitor from running: the options must win.
    Process &start_service() {
        std::string monitor = dir.write("service.yaml", on_file_domain(monitor_yaml::valid("info")));
        std::string dds = dir.write("service_dds.yaml", "DDS:\n  transport: cyclone\n  cyclone_config: \"\"\n");
        return spawn("monitor", {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                 "MONITOR_CONFIG=" + dir.write("bad.yaml", "MONITORING: [\n"),
                                 "MONITOR_VODAZADA_CONFIG=" + dir.write("none.yaml", "DDS:\n  transport: none\n"),
                                 VODAZADA_MONITOR_EXE, "--no-window", "--config=" + monitor, "--dds-config=" + dds,
                                 "--domain=" + std::to_string(domain_id)});
    }
};

TEST_P(ServiceTest, RunsOnTheDomainOfTheCommandLineUntilAStopSignalThenLeavesAndExitsWith0) {
    spawn("demo", demo_command(VODAZADA_DEMO_EXE, dir, domain_id, 60));
    start_probe();
    Process &monitor = start_service();
    DDS_EntityKey_t participant = {};
    ASSERT_TRUE(wait_for_monitor_participant(&participant)) << test_support::read_file(dir.path() + "/monitor.out");

    monitor.signal(GetParam().number);
    EXPECT_TRUE(wait_until([&] { return seen_alive(probe(), participant, false); }, std::chrono::seconds(1)))
        << "the monitor's participant was still there 1 s after " << GetParam().name;
    const int status = monitor.wait();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::vector<std::string> logged = test_support::log_texts(test_support::read_file(dir.path() + "/monitor.out"));
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.front(), "Main Configuration " + dir.path() + "/service.yaml (from --config), DDS configuration " +
                                  dir.path() + "/service_dds.yaml (from --dds-config), domain " +
                                  std::to_string(domain_id) + " (from --domain)");
    EXPECT_EQ(logged.back(), "Main Stopped by a signal: leaving the domain");
}

INSTANTIATE_TEST_SUITE_P(Signals, ServiceTest,
                         ::testing::Values(StopSignal{SIGTERM, "SIGTERM"}, StopSignal{SIGINT, "SIGINT"}),
                         [](const ::testing::TestParamInfo<StopSignal> &info) { return std::string(info.param.name); });

class DomainOptionTest : public CycloneMonitorTest {};

TEST_F(DomainOptionTest, ASnapshotWithDomainFindsWhatRunsThereWhateverTheFileSays) {
    std::vector<ProbeEntity> ddsperf;
    ASSERT_TRUE(start_ddsperf_seen_by_probe(&ddsperf)) << "the probe did not see both ddsperf processes";
    MonitorRun run = run_snapshot(VODAZADA_MONITOR_EXE, on_file_domain(monitor_yaml::valid("info")),
                                  "--settle=2 --domain=" + std::to_string(domain_id));
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    json document = json::parse(run.standard_output);
    EXPECT_EQ(document.at("domain_id"), domain_id);
    std::set<std::string> participants;
    for (const json &host : document.at("hosts"))
        for (const json &participant : host.at("participants")) participants.insert(participant.at("key"));
    for (const ProbeEntity &entity : entities_of(ddsperf, "ddsperf")) {
        if (entity.kind == "participant") {
            EXPECT_EQ(participants.count(entity_key_text(monitor_key(entity))), 1u);
        }
    }
}

}  // namespace
