/*
 * Writes the monitor's YAML and the DDS library's YAML into one folder and points environment
 * variables at them, so this process and the executables it later starts read the same files.
 * configure_monitor_run adds a loopback Cyclone DDS configuration and a folder of its own under
 * /tmp for each process. The remaining functions are small shared helpers: settings from the
 * environment, removing a recording, resident memory, timing and order statistics. The
 * configuration calls only write files and set variables, so they must come before anything reads
 * them.
 */
#include "bench_setup.h"

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// monitor_yaml writes one block per entry, in this order.
const char *const MONITORING_TOPICS[] = {"DomainParticipantDescription",      "DataWriterDescription",
                                         "DataReaderDescription",             "DomainParticipantEntityStatistics",
                                         "DataWriterEntityStatistics",        "DataReaderEntityStatistics"};

// Returns path even when fopen fails; in that case nothing is written.
std::string write_file(const std::string &path, const std::string &text) {
    FILE *file = fopen(path.c_str(), "w");
    if (file != nullptr) {
        fputs(text.c_str(), file);
        fclose(file);
    }
    return path;
}

// The monitor's own file; the monitoring topics are named "x" unless real_topic_names.
std::string monitor_yaml(int domain, bool real_topic_names) {
    std::string monitor = "MONITORING:\n  domain_id: " + std::to_string(domain) + "\n";
    // Each topic becomes a key with topic_name and type_name under it; with real names,
    // DataWriterDescription gets topic_name: vodazada/monitoring/DataWriterDescription.
    for (const char *t : MONITORING_TOPICS)
        monitor += std::string("  ") + t + ":\n    topic_name: " +
                   (real_topic_names ? std::string("vodazada/monitoring/") + t : std::string("x")) + "\n    type_name: y\n";
    // A minimum separation of zero asks for no time-based filtering of samples.
    monitor += "DATA_CAPTURE:\n  time_based_filter:\n    minimum_separation:\n      sec: 0\n      nanosec: 0\n";
    monitor += "LOGGING:\n  type: console\n  level: error\n";
    return monitor;
}

void configure(const char *folder, const std::string &monitor, const std::string &dds) {
    std::string dir = folder;
    // mkdir's result is ignored, so an existing folder is reused and its two files are
    // overwritten.
    mkdir(dir.c_str(), 0700);
    setenv("MONITOR_CONFIG", write_file(dir + "/monitor.yaml", monitor).c_str(), 1);
    const std::string dds_path = write_file(dir + "/dds.yaml", dds);
    setenv("VODAZADA_CONFIG", dds_path.c_str(), 1);
    setenv("MONITOR_VODAZADA_CONFIG", dds_path.c_str(), 1);
}

}  // namespace

void configure_inprocess_monitor(const char *folder) {
    configure(folder, monitor_yaml(0, false), "DDS:\n  transport: none\nMONITORING:\n  subscription: true\n");
}

void configure_cyclone_monitor(const char *folder, int domain, const std::string &cyclone_xml) {
    // The XML sits inside single quotes in the YAML, so it must contain no single quote;
    // loopback_cyclone_xml uses double quotes only.
    configure(folder, monitor_yaml(domain, true),
              "DDS:\n  transport: cyclone\n  cyclone_config: '" + cyclone_xml +
                  "'\nMONITORING:\n  subscription: true\n");
}

std::string loopback_cyclone_xml(int max_participants) {
    return "<CycloneDDS><Domain Id=\"any\"><General><Interfaces><NetworkInterface name=\"lo\"/>"
           "</Interfaces><AllowMulticast>false</AllowMulticast></General><Discovery>"
           "<ParticipantIndex>auto</ParticipantIndex><MaxAutoParticipantIndex>" +
           std::to_string(max_participants) +
           "</MaxAutoParticipantIndex><Peers><Peer Address=\"localhost\"/></Peers></Discovery>"
           "</Domain></CycloneDDS>";
}

std::string configure_monitor_run(const char *name, int domain, int max_participants) {
    const std::string xml = loopback_cyclone_xml(max_participants);
    // Set before any participant exists, so this process and the children it starts later inherit
    // the same loopback configuration.
    setenv("CYCLONEDDS_URI", xml.c_str(), 1);
    // The pid keeps concurrent runs apart: name bench_statistics in pid 4321 gives
    // /tmp/bench_statistics.4321.
    const std::string dir = std::string("/tmp/") + name + "." + std::to_string(getpid());
    configure_cyclone_monitor(dir.c_str(), domain, xml);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    return dir;
}

void copy_with_domain(const std::string &source, const std::string &target, int domain) {
    std::ifstream in(source);
    std::stringstream text;
    text << in.rdbuf();
    std::string copy = text.str();
    const std::string mark = "domain_id: 0";
    // Only the first match is replaced, so domain 42 turns it into "domain_id: 42". A file without
    // the mark is copied unchanged, and an unreadable source gives an empty target.
    const size_t at = copy.find(mark);
    if (at != std::string::npos) copy.replace(at, mark.size(), "domain_id: " + std::to_string(domain));
    write_file(target, copy);
}

int bench_setting(const char *variable, int default_value) {
    const char *text = getenv(variable);
    // An unset variable and text atoi cannot read both give 0, so "abc", "0" and "-2" all fall
    // back to default_value, while "5" gives 5.
    const int value = text != nullptr ? atoi(text) : 0;
    return value >= 1 ? value : default_value;
}

int bench_rounds(int default_rounds) { return bench_setting("VODAZADA_BENCH_ROUNDS", default_rounds); }

void remove_recording(const std::string &path) {
    // unlink errors are ignored, so a missing -wal or -shm file is not a problem.
    for (const char *suffix : {"", "-wal", "-shm"}) unlink((path + suffix).c_str());
}

long trimmed_rss_kb() {
    malloc_trim(0);
    long pages = 0, resident = 0;
    FILE *statm = fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    // The second field of statm is resident pages; if both fields cannot be read, the result is 0.
    if (fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    fclose(statm);
    // Converts pages to KiB: with 4096-byte pages, 1000 resident pages give 1000 * 4 = 4000 KiB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double elapsed_ms(const std::function<void()> &step) {
    auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// With 4 figures, the index is min(3, 2) = 2, the upper of the two middle ones.
double median(std::vector<double> figures) { return percentile(std::move(figures), 0.5); }

double percentile(std::vector<double> figures, double share) {
    if (figures.empty()) return 0;
    std::sort(figures.begin(), figures.end());
    // figures is taken by value, so sorting leaves the caller's vector untouched. The index is
    // floor(share * n), capped at n - 1: with 20 figures and share 0.95 it is 19, the largest.
    return figures[std::min(figures.size() - 1, static_cast<size_t>(share * figures.size()))];
}
