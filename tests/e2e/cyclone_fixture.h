// End-to-end tests on Cyclone DDS over loopback: each test has a domain of its own, starts real
// DDS processes (ddsperf, the discovery probe) and the real monitor stack on the cyclone
// transport, and stops them all on every path.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <norvadds/dds.h>

#include "entity_key.h"
#include "orrery_monitor.h"
#include "test_support.h"

namespace e2e {

// Loopback only: interface lo, no multicast, unicast discovery to localhost, short leases so
// that a killed process is noticed within seconds.
std::string loopback_cyclone_xml();

// A child process with CYCLONEDDS_URI set to the given configuration (by default the loopback
// one); its standard output goes to a file. Killed (SIGKILL) and reaped on destruction if still
// running.
class Process {
public:
    Process(const std::vector<std::string> &argv, const std::string &output_path,
            const std::string &cyclone_xml = loopback_cyclone_xml());
    ~Process();
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;
    void kill();
    void signal(int signal_number);
    // Waits for the process to end; returns its wait status.
    int wait();
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// What the discovery probe last printed about one entity.
struct ProbeEntity {
    std::string kind;  // participant, writer or reader
    DDS_EntityKey_t guid;
    bool alive;
    std::map<std::string, std::string> fields;  // process, name, user_data, topic, type, ...
};

// A GUID printed as 32 hexadecimal digits.
DDS_EntityKey_t parse_guid(const std::string &hex);

// The probe's view, read from its output file: the last line for each GUID.
std::vector<ProbeEntity> read_probe(const std::string &path);

// The key the monitor files an entity under: its GUID with the host address (loopback) in bytes
// 0-3, and for a participant four zero bytes in place of its entity id.
DDS_EntityKey_t monitor_key(const ProbeEntity &entity);
// Every entity of the processes named process_name, as the probe sees them now.
std::vector<ProbeEntity> entities_of(const std::vector<ProbeEntity> &seen, const std::string &process_name);
// A participant plus at least one writer and one reader of each of count processes.
bool complete(const std::vector<ProbeEntity> &entities, size_t count);

// Whether the probe's latest line about the entity with this GUID says alive (or gone).
bool seen_alive(const std::vector<ProbeEntity> &seen, const DDS_EntityKey_t &guid, bool alive);
// A TCP port of 127.0.0.1 that nobody listens on now (the kernel's pick for port 0).
int free_tcp_port();

// Polls condition every 50 ms until it holds or the deadline passes.
bool wait_until(const std::function<bool()> &condition,
                std::chrono::seconds deadline = std::chrono::seconds(30));

class CycloneMonitorTest : public ::testing::Test {
protected:
    CycloneMonitorTest();
    void TearDown() override;

    // Starts a process of this test; its output is kept in <dir>/<name>.out.
    Process &spawn(const std::string &name, const std::vector<std::string> &argv,
                   const std::string &cyclone_xml = loopback_cyclone_xml());
    // Starts the discovery probe for the whole test.
    void start_probe();
    // Starts the probe and a ddsperf publisher ("publisher") and subscriber ("subscriber"), and
    // waits until the probe has seen each with a writer and a reader; *ddsperf: their entities.
    bool start_ddsperf_seen_by_probe(std::vector<ProbeEntity> *ddsperf);
    std::vector<ProbeEntity> probe() const { return read_probe(dir.path() + "/probe.out"); }
    // Waits until the probe sees the monitor executable's participant (by its entity name);
    // *guid: its GUID.
    bool wait_for_monitor_participant(DDS_EntityKey_t *guid);
    // Starts the monitor (configuration, logger, monitor) on the cyclone transport with the
    // given Cyclone XML (by default the loopback one), calling the listener (by default none).
    void start_monitor(const std::string &cyclone_xml = loopback_cyclone_xml(),
                       const orrery_monitor_listener &listener = {});
    // A DDS library participant on the cyclone transport, on this test's domain, without the
    // monitor: *library_participant once made.
    void create_library_participant();

    // What a run of the real executable gave.
    struct MonitorRun {
        int exit_status;
        std::string standard_output;
        std::string standard_error;
    };
    // The monitor's valid configuration file, on this test's domain.
    std::string snapshot_monitor_file() const;
    // The command line of monitor_exe without a display, on the loopback configuration, with the
    // given monitor configuration text: "env ... MONITOR_CONFIG=<file> ... <monitor_exe>", to
    // which the caller adds the options.
    std::vector<std::string> monitor_command(const std::string &monitor_exe, const std::string &monitor_yaml_text);
    // Runs the monitor_command with the options (shell words) to its end.
    MonitorRun run_monitor(const std::string &monitor_exe, const std::string &monitor_yaml_text,
                           const std::string &options);
    // run_monitor with "--snapshot=- <options>".
    MonitorRun run_snapshot(const std::string &monitor_exe, const std::string &monitor_yaml_text,
                            const std::string &options);

    // Host text -> number of alive participants filed under it, and of alive readers whose key
    // shares the 12 leading bytes (host bytes and GUID prefix) of such a participant.
    struct Hosts {
        std::map<std::string, int> participants, readers;
    };
    Hosts hosts();

    const int domain_id;
    test_support::TempDir dir;
    std::map<std::string, std::unique_ptr<Process>> processes;
    dds_DomainParticipant *library_participant = nullptr;

private:
    bool monitor_started_ = false;
};

}  // namespace e2e
