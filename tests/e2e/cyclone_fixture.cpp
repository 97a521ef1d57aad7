/*
 * Supplies the end-to-end fixture: each test process claims a DDS domain through a lock file,
 * spawns child DDS processes whose standard output goes to files in the test's temporary
 * directory, and polls those files, chiefly the discovery probe's, until expected entities appear.
 * The monitor runs either in this process, after environment variables point at configuration
 * files written to that directory, or as an executable through a shell. Probe GUIDs map to monitor
 * keys by overwriting bytes 0-3 with the loopback address.
 */
#include "cyclone_fixture.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <norvadds/dds.h>

#include "../app/monitor_yaml.h"
#include "orrery_config.h"
#include "orrery_logger.h"
#include "orrery_monitor.h"

// Read by the Process constructor to hand this process's environment, minus its CYCLONEDDS_URI, to
// each child.
extern char **environ;

namespace e2e {

namespace {

// A domain id no other running test holds: each test process takes the first id, from one its
// process id picks, whose lock file it can lock, and holds the lock until it ends. Domain ids up
// to 232 fit Cyclone's port mapping; 1 to 200 are used.
int domain_of_this_process() {
    // Computed once per process; on success the descriptor stays open so the lock lasts until
    // exit. Example: pid 1234 tries 1 + 1234 % 200 = 35 first, then 36, wrapping from 200 to 1.
    static const int domain = [] {
        const int ids = 200;
        for (int step = 0; step < ids; ++step) {
            const int id = 1 + (getpid() + step) % ids;
            const std::string path = "/tmp/vodazada-e2e-domain-" + std::to_string(id) + ".lock";
            const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) return id;  // fd stays open: the lock is held
            if (fd >= 0) close(fd);
        }
        // With every id locked elsewhere, falls back to the first candidate without holding a
        // lock.
        return 1 + getpid() % ids;
    }();
    return domain;
}

const uint8_t kLoopback[4] = {127, 0, 0, 1};

// "a=1 b=x y c=" -> {a: 1, b: x y, c: ""}: a value runs to the next " word=".
std::map<std::string, std::string> parse_fields(const std::string &text) {
    std::map<std::string, std::string> fields;
    std::string name, value;
    std::istringstream words(text);
    // Words split on whitespace, so spaces inside a value collapse to one; text before the first
    // word with '=' is discarded, and a repeated name keeps its last value.
    for (std::string word; words >> word;) {
        const size_t equals = word.find('=');
        if (equals != std::string::npos) {
            if (!name.empty()) fields[name] = value;
            // Only the first '=' splits: "user_data=a=b" gives user_data: a=b.
            name = word.substr(0, equals);
            value = word.substr(equals + 1);
        } else {
            value += " " + word;
        }
    }
    if (!name.empty()) fields[name] = value;
    return fields;
}

}  // namespace

DDS_EntityKey_t parse_guid(const std::string &hex) {
    DDS_EntityKey_t key = {};
    // One byte per two hex digits, stopping at 16 bytes or the text's end; missing bytes stay
    // zero, a lone trailing digit is ignored, and a non-hex pair makes std::stoul throw.
    for (size_t i = 0; i < 16 && 2 * i + 1 < hex.size(); ++i)
        key.value[i] = static_cast<uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    return key;
}

std::string loopback_cyclone_xml() {
    // Inline XML, used as a CYCLONEDDS_URI value and inside single-quoted YAML, which works
    // because it contains no single quote.
    return "<CycloneDDS><Domain Id=\"any\"><General><Interfaces><NetworkInterface name=\"lo\"/>"
           "</Interfaces><AllowMulticast>false</AllowMulticast></General><Discovery>"
           "<ParticipantIndex>auto</ParticipantIndex><MaxAutoParticipantIndex>50"
           "</MaxAutoParticipantIndex><Peers><Peer Address=\"localhost\"/></Peers>"
           "<LeaseDuration>3s</LeaseDuration></Discovery></Domain></CycloneDDS>";
}

Process::Process(const std::vector<std::string> &argv, const std::string &output_path,
                 const std::string &cyclone_xml) {
    std::vector<std::string> env_text;
    for (char **entry = environ; *entry != nullptr; ++entry)
        if (std::string(*entry).rfind("CYCLONEDDS_URI=", 0) != 0) env_text.push_back(*entry);
    env_text.push_back("CYCLONEDDS_URI=" + cyclone_xml);
    std::vector<char *> env, args;
    // The char * arrays point into env_text and argv_copy, which must outlive posix_spawnp.
    for (std::string &entry : env_text) env.push_back(entry.data());
    env.push_back(nullptr);
    std::vector<std::string> argv_copy = argv;
    for (std::string &arg : argv_copy) args.push_back(arg.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // posix_spawnp searches PATH for args[0]; on failure pid_ is -1, so kill, signal and wait do
    // nothing, and EXPECT_GT records a nonfatal failure.
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), env.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_GT(pid_, 0) << "cannot start " << argv[0];
}

Process::~Process() { kill(); }

void Process::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    // Reaping right after SIGKILL leaves no zombie; resetting pid_ makes a later call, such as the
    // destructor's, a no-op.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void Process::signal(int signal_number) {
    // Only sends; pid_ is kept, so wait or the destructor still reaps the child.
    if (pid_ > 0) ::kill(pid_, signal_number);
}

int Process::wait() {
    int status = -1;
    if (pid_ <= 0) return status;
    // The raw status is to be read with WIFEXITED or WIFSIGNALED; -1 means no child was running.
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
}

std::vector<ProbeEntity> read_probe(const std::string &path) {
    // latest keeps the last line per GUID and order its first appearance, so an entity whose state
    // changes keeps its place in the result.
    std::map<std::string, ProbeEntity> latest;
    std::vector<std::string> order;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind, guid, state;
        if (!(words >> kind >> guid >> state)) continue;  // a line still being written
        std::string rest;
        std::getline(words, rest);
        if (latest.count(guid) == 0) order.push_back(guid);
        latest[guid] = {kind, parse_guid(guid), state == "alive", parse_fields(rest)};
    }
    std::vector<ProbeEntity> entities;
    for (const std::string &guid : order) entities.push_back(latest[guid]);
    return entities;
}

bool wait_until(const std::function<bool()> &condition, std::chrono::seconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    // The condition is checked before the clock, so one that already holds returns true even with
    // a zero deadline.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

DDS_EntityKey_t monitor_key(const ProbeEntity &entity) {
    // Example: GUID bytes 0a 1b 2c 3d ... become 7f 00 00 01 ...; a participant's bytes 12-15 also
    // become zero.
    DDS_EntityKey_t key = entity.guid;
    std::memcpy(key.value, kLoopback, 4);
    if (entity.kind == "participant") std::memset(key.value + 12, 0, 4);
    return key;
}

std::vector<ProbeEntity> entities_of(const std::vector<ProbeEntity> &seen, const std::string &process_name) {
    // Prefixes are GUIDs of participants whose process field equals process_name; the second pass
    // keeps probe order and collects every entity, participants included, that
    // same_participant_prefix pairs with one of them.
    std::vector<DDS_EntityKey_t> prefixes;
    for (const ProbeEntity &entity : seen)
        if (entity.kind == "participant" && entity.fields.count("process") &&
            entity.fields.at("process") == process_name)
            prefixes.push_back(entity.guid);
    std::vector<ProbeEntity> result;
    for (const ProbeEntity &entity : seen)
        for (const DDS_EntityKey_t &prefix : prefixes)
            if (same_participant_prefix(&entity.guid, &prefix)) result.push_back(entity);
    return result;
}

bool complete(const std::vector<ProbeEntity> &entities, size_t count) {
    std::set<std::string> kinds_per_participant;
    size_t participants = 0;
    for (const ProbeEntity &entity : entities) {
        if (entity.kind == "participant") ++participants;
        // The 12-byte prefix keeps any zero bytes, and several writers or readers of one
        // participant add a single entry.
        std::string prefix(reinterpret_cast<const char *>(entity.guid.value), 12);
        kinds_per_participant.insert(prefix + entity.kind);
    }
    // Example: count 2 needs two participants and six entries, as when each shows a participant, a
    // writer and a reader.
    return participants == count && kinds_per_participant.size() == 3 * count;
}

bool seen_alive(const std::vector<ProbeEntity> &seen, const DDS_EntityKey_t &guid, bool alive) {
    for (const ProbeEntity &entity : seen)
        if (memcmp(entity.guid.value, guid.value, sizeof guid.value) == 0) return entity.alive == alive;
    return false;
}

int free_tcp_port() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0 lets the kernel choose; getsockname reads the choice back, and closing the socket
    // leaves the port for the caller to bind.
    bind(fd, reinterpret_cast<sockaddr *>(&address), length);
    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

CycloneMonitorTest::CycloneMonitorTest() : domain_id(domain_of_this_process()) {}

Process &CycloneMonitorTest::spawn(const std::string &name, const std::vector<std::string> &argv,
                                   const std::string &cyclone_xml) {
    auto process = std::make_unique<Process>(argv, dir.path() + "/" + name + ".out", cyclone_xml);
    // Spawning under a used name replaces the entry, destroying and so killing the earlier
    // process; the returned reference lives as long as the entry.
    return *(processes[name] = std::move(process));
}

void CycloneMonitorTest::start_probe() {
    spawn("probe", {DISCOVERY_PROBE_EXE, std::to_string(domain_id), "600"});
}

bool CycloneMonitorTest::wait_for_monitor_participant(DDS_EntityKey_t *guid) {
    // Matches an alive participant by its name field; *guid is written only on success.
    return wait_until([&] {
        for (const ProbeEntity &entity : probe())
            if (entity.kind == "participant" && entity.alive && entity.fields.count("name") &&
                entity.fields.at("name") == "vodazada_monitor") {
                *guid = entity.guid;
                return true;
            }
        return false;
    });
}

bool CycloneMonitorTest::start_ddsperf_seen_by_probe(std::vector<ProbeEntity> *ddsperf) {
    const std::string domain = "-i" + std::to_string(domain_id);
    spawn("publisher", {"ddsperf", domain, "-D600", "pub"});
    spawn("subscriber", {"ddsperf", domain, "-D600", "sub"});
    start_probe();
    // *ddsperf is reassigned on each poll, so after a timeout it holds the last partial view; 2
    // counts the publisher and the subscriber.
    return wait_until([&] { return complete(*ddsperf = entities_of(probe(), "ddsperf"), 2); });
}

void CycloneMonitorTest::start_monitor(const std::string &cyclone_xml, const orrery_monitor_listener &listener) {
    std::string monitor_file = monitor_yaml::valid("warn");
    // 12 is the length of "domain_id: 7"; were that text absent, find would give npos and replace
    // would throw.
    monitor_file.replace(monitor_file.find("domain_id: 7"), 12, "domain_id: " + std::to_string(domain_id));
    setenv("MONITOR_CONFIG", dir.write("monitor.yaml", monitor_file).c_str(), 1);
    const std::string xml_path = dir.write("cyclone.xml", cyclone_xml);
    setenv("VODAZADA_CONFIG",
           dir.write("norvadds.yaml", "DDS:\n  transport: cyclone\n  cyclone_config: \"file://" +
                                          xml_path + "\"\nMONITORING:\n  subscription: true\n")
               .c_str(),
           1);
    // A failing ASSERT here returns before monitor_started_ is set, so TearDown then skips the
    // monitor, configuration and logger shutdowns.
    ASSERT_TRUE(orrery_config_init());
    ASSERT_TRUE(orrery_logger_init());
    orrery_monitor_init(&listener);
    monitor_started_ = true;
    ASSERT_NE(orrery_monitor_get_instance(), nullptr);
}

void CycloneMonitorTest::create_library_participant() {
    // Reuses start_monitor's cyclone.xml and norvadds.yaml names, overwriting them, and writes no
    // MONITORING section.
    const std::string xml_path = dir.write("cyclone.xml", loopback_cyclone_xml());
    setenv("VODAZADA_CONFIG",
           dir.write("norvadds.yaml", "DDS:\n  transport: cyclone\n  cyclone_config: \"file://" + xml_path + "\"\n")
               .c_str(),
           1);
    dds_DomainParticipantFactory *factory = dds_DomainParticipantFactory_get_instance();
    ASSERT_NE(factory, nullptr);
    library_participant = dds_DomainParticipantFactory_create_participant(factory, domain_id, nullptr, nullptr, 0);
    ASSERT_NE(library_participant, nullptr);
}

std::string CycloneMonitorTest::snapshot_monitor_file() const {
    std::string file = monitor_yaml::valid("info");
    return file.replace(file.find("domain_id: 7"), 12, "domain_id: " + std::to_string(domain_id));
}

std::vector<std::string> CycloneMonitorTest::monitor_command(const std::string &monitor_exe,
                                                             const std::string &monitor_yaml_text) {
    std::string monitor = dir.write("monitor.yaml", monitor_yaml_text);
    std::string dds = dir.write("monitor_vodazada.yaml",
                                "DDS:\n  transport: cyclone\n  cyclone_config: '" + loopback_cyclone_xml() + "'\n");
    // env unsets the display variables and passes both configuration paths to the child only,
    // leaving this process's environment untouched.
    return {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "MONITOR_CONFIG=" + monitor,
            "MONITOR_VODAZADA_CONFIG=" + dds, monitor_exe};
}

CycloneMonitorTest::MonitorRun CycloneMonitorTest::run_monitor(const std::string &monitor_exe,
                                                               const std::string &monitor_yaml_text,
                                                               const std::string &options) {
    std::string command;
    // Each word is single-quoted for the shell; options go unquoted so the shell splits them into
    // words.
    for (const std::string &word : monitor_command(monitor_exe, monitor_yaml_text)) command += "'" + word + "' ";
    std::string out = dir.path() + "/stdout", err = dir.path() + "/stderr";
    // The subshell writes the executable's output to files in dir, read back after the command
    // ends.
    test_support::CommandResult result =
        test_support::run_command("(" + command + options + " > '" + out + "' 2> '" + err + "')");
    return {result.exit_status, test_support::read_file(out), test_support::read_file(err)};
}

CycloneMonitorTest::MonitorRun CycloneMonitorTest::run_snapshot(const std::string &monitor_exe,
                                                                const std::string &monitor_yaml_text,
                                                                const std::string &options) {
    return run_monitor(monitor_exe, monitor_yaml_text, "--snapshot=- " + options);
}

CycloneMonitorTest::Hosts CycloneMonitorTest::hosts() {
    orrery_monitor *monitor = orrery_monitor_get_instance();
    // Held across both walks, so readers are matched against the participant table as it stands at
    // one moment.
    std::lock_guard<std::mutex> lock(monitor->lock);
    Hosts hosts;
    std::map<std::string, std::string> host_of_prefix;
    auto prefix_of = [](const EntityInfo &entity) {
        return std::string(reinterpret_cast<const char *>(entity.get_entity_key()->value), 12);
    };
    // Participants first build host_of_prefix; a reader whose prefix has no alive participant is
    // not counted.
    monitor->participants.walk([&](const DomainParticipantInfo *participant) {
        if (!participant->is_alive()) return;
        ++hosts.participants[participant->host_address];
        host_of_prefix[prefix_of(*participant)] = participant->host_address;
    });
    monitor->readers.walk([&](const DataReaderInfo *reader) {
        auto found = host_of_prefix.find(prefix_of(*reader));
        if (reader->is_alive() && found != host_of_prefix.end()) ++hosts.readers[found->second];
    });
    return hosts;
}

void CycloneMonitorTest::TearDown() {
    if (monitor_started_) {
        // In-process shutdown runs first, then the DDS factory once if the monitor or a library
        // participant used it.
        orrery_monitor_shutdown();
        orrery_config_shutdown();
        orrery_logger_shutdown();
    }
    if (monitor_started_ || library_participant != nullptr) dds_DomainParticipantFactory_shutdown();
    // Destroying each Process kills and reaps every child still running.
    processes.clear();
}

}  // namespace e2e
