/*
 * Builds command lines for the demo executable: demo_command fills the flaky sensor's leave period
 * into the built-in scenario, and demo_command_of writes any scenario, with this test's domain
 * prepended, plus a loopback DDS configuration into the temporary directory. demo_participant
 * looks a demo participant up in the monitor's participant table.
 */
#include "demo_domain.h"

#include "cyclone_fixture.h"

namespace e2e {

namespace {

// The demo's own scenario; the flaky sensor's period is filled in.
const char SCENARIO[] = R"(participants:
  - name: talker
    namespace: /demo
    writers:
      - {topic: chatter, type: Text, rate_hz: 10, reliability: best_effort}
      - {topic: telemetry, type: Telemetry, rate_hz: 20}
      - {topic: status, type: Status, rate_hz: 2}
  - name: listener
    namespace: /demo
    readers:
      - {topic: chatter, type: Text, reliability: reliable}
      - {topic: status, type: Status}
  - name: recorder
    namespace: /tools
    readers:
      - {topic: telemetry, type: Telemetry, durability: transient_local}
  - name: legacy_status
    namespace: /old
    types: extended
    writers:
      - {topic: status, type: Status, rate_hz: 2}
  - name: flaky_sensor
    namespace: /robot
    leave_every_sec: LEAVE_EVERY_SEC
    writers:
      - {topic: rosout, type: Log, rate_hz: 2}
  - name: camera_driver
    namespace: /robot
    agent: false
    writers:
      - {topic: image, type: Telemetry, rate_hz: 5}
ros2_participants: [iron, humble]
programs:
  - ddsperf -i {domain} sub
)";

}  // namespace

std::vector<std::string> demo_command(const std::string &demo_exe, const test_support::TempDir &dir, int domain_id,
                                      int leave_every_sec) {
    std::string scenario = SCENARIO;
    const std::string period_mark = "LEAVE_EVERY_SEC";
    // find locates the single placeholder; were it missing, npos would make replace throw.
    // Example: 5 turns leave_every_sec: LEAVE_EVERY_SEC into leave_every_sec: 5.
    scenario.replace(scenario.find(period_mark), period_mark.size(), std::to_string(leave_every_sec));
    return demo_command_of(demo_exe, dir, domain_id, scenario);
}

std::vector<std::string> demo_command_of(const std::string &demo_exe, const test_support::TempDir &dir, int domain_id,
                                         const std::string &scenario) {
    // The domain line goes first so the file carries this test's domain; each call writes the same
    // two file names, so a later call overwrites them.
    std::string scenario_file = dir.write("scenario.yaml", "domain_id: " + std::to_string(domain_id) + "\n" + scenario);
    std::string dds_file =
        dir.write("dds.yaml", "DDS:\n  transport: cyclone\n  cyclone_config: '" + loopback_cyclone_xml() + "'\n");
    return {demo_exe, scenario_file, "--dds-config", dds_file};
}

const DomainParticipantInfo *demo_participant(orrery_monitor &monitor, const std::string &name_part, bool alive) {
    const DomainParticipantInfo *found = nullptr;
    // Matches by substring of the name and by liveness; the last match in walk order wins, nullptr
    // if none, and monitor.lock is not taken here.
    monitor.participants.walk([&](DomainParticipantInfo *participant) {
        if (participant->name.find(name_part) != std::string::npos && participant->is_alive() == alive)
            found = participant;
    });
    return found;
}

}  // namespace e2e
