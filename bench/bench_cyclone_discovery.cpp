// Discovery of a large remote domain on loopback: a helper process holds 1,000 writers and
// readers; the time until all of them are in the monitor's registries (monitor started on the
// cyclone transport) beside the time a bare Cyclone DDS program reading DCPSPublication and
// DCPSSubscription takes to see them. Each measurement runs in a fresh child process, three
// rounds each; prints the figures and the ratio of the medians.
// Usage: bench_cyclone_discovery [endpoints]
#include <dds/dds.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "orrery_config.h"
#include "orrery_logger.h"
#include "orrery_monitor.h"

namespace {

using Clock = std::chrono::steady_clock;

const char kLoopbackXml[] =
    "<CycloneDDS><Domain Id=\"any\"><General><Interfaces><NetworkInterface name=\"lo\"/>"
    "</Interfaces><AllowMulticast>false</AllowMulticast></General><Discovery>"
    "<ParticipantIndex>auto</ParticipantIndex><MaxAutoParticipantIndex>50"
    "</MaxAutoParticipantIndex><Peers><Peer Address=\"localhost\"/></Peers></Discovery>"
    "</Domain></CycloneDDS>";

double elapsed_ms(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool is_bench_topic(const char *topic) { return std::string(topic).rfind("bench/", 0) == 0; }

// A plain Cyclone program: reads both endpoint topics with a waitset until all are seen.
double measure_bare(int domain, size_t endpoints) {
    const Clock::time_point start = Clock::now();
    dds_entity_t participant = dds_create_participant(domain, nullptr, nullptr);
    dds_entity_t waitset = dds_create_waitset(participant);
    dds_entity_t readers[2] = {
        dds_create_reader(participant, DDS_BUILTIN_TOPIC_DCPSPUBLICATION, nullptr, nullptr),
        dds_create_reader(participant, DDS_BUILTIN_TOPIC_DCPSSUBSCRIPTION, nullptr, nullptr)};
    for (dds_entity_t reader : readers) {
        dds_set_status_mask(reader, DDS_DATA_AVAILABLE_STATUS);
        dds_waitset_attach(waitset, reader, reader);
    }
    std::set<std::string> seen;
    while (seen.size() < endpoints) {
        dds_waitset_wait(waitset, nullptr, 0, DDS_MSECS(100));
        for (dds_entity_t reader : readers) {
            void *samples[64] = {};
            dds_sample_info_t infos[64];
            int count;
            while ((count = dds_take(reader, samples, infos, 64, 64)) > 0) {
                for (int i = 0; i < count; ++i) {
                    auto *sample = static_cast<dds_builtintopic_endpoint_t *>(samples[i]);
                    if (infos[i].valid_data && is_bench_topic(sample->topic_name))
                        seen.insert(std::string(reinterpret_cast<char *>(sample->key.v), 16));
                }
                dds_return_loan(reader, samples, count);
            }
        }
    }
    const double result = elapsed_ms(start);
    dds_delete(participant);
    return result;
}

void write_file(const std::string &path, const std::string &text) {
    FILE *file = fopen(path.c_str(), "w");
    fputs(text.c_str(), file);
    fclose(file);
}

// The monitor stack on the cyclone transport, polled until its registries hold every endpoint.
double measure_monitor(int domain, size_t endpoints) {
    const std::string dir = "/tmp/bench_cyclone_discovery." + std::to_string(getpid());
    std::string monitor = "MONITORING:\n  domain_id: " + std::to_string(domain) + "\n";
    for (const char *t : {"DomainParticipantDescription", "DataWriterDescription", "DataReaderDescription",
                          "DomainParticipantEntityStatistics", "DataWriterEntityStatistics",
                          "DataReaderEntityStatistics"})
        monitor += std::string("  ") + t + ":\n    topic_name: vodazada/monitoring/" + t + "\n    type_name: y\n";
    monitor += "DATA_CAPTURE:\n  time_based_filter:\n    minimum_separation:\n      sec: 0\n      nanosec: 0\n";
    monitor += "LOGGING:\n  type: console\n  level: error\n";
    mkdir(dir.c_str(), 0700);
    write_file(dir + "/monitor.yaml", monitor);
    write_file(dir + "/dds.yaml", "DDS:\n  transport: cyclone\nMONITORING:\n  subscription: true\n");
    setenv("MONITOR_CONFIG", (dir + "/monitor.yaml").c_str(), 1);
    setenv("VODAZADA_CONFIG", (dir + "/dds.yaml").c_str(), 1);

    const Clock::time_point start = Clock::now();
    orrery_config_init();
    orrery_logger_init();
    orrery_monitor_listener listener = {};
    orrery_monitor_init(&listener);
    orrery_monitor *instance = orrery_monitor_get_instance();
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(instance->lock);
            if (instance->writers.size() + instance->readers.size() >= endpoints) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double result = elapsed_ms(start);
    std::system(("rm -rf " + dir).c_str());
    return result;  // the child process ends without shutting the monitor down
}

// Runs measure in a fresh child process and returns its figure.
template <typename Measure>
double in_child(Measure measure) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_fds[0]);
        const double figure = measure();
        (void)!write(pipe_fds[1], &figure, sizeof figure);
        _exit(0);
    }
    close(pipe_fds[1]);
    double figure = -1;
    (void)!read(pipe_fds[0], &figure, sizeof figure);
    close(pipe_fds[0]);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return figure;
}

double median(std::vector<double> figures) {
    std::sort(figures.begin(), figures.end());
    return figures[figures.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
    const size_t endpoints = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
    const int domain = 1 + getpid() % 200;
    setenv("CYCLONEDDS_URI", kLoopbackXml, 1);

    int ready_fds[2];
    if (pipe(ready_fds) != 0) return 1;
    const pid_t helper = fork();
    if (helper == 0) {
        dup2(ready_fds[1], 1);
        const std::string domain_text = std::to_string(domain), count_text = std::to_string(endpoints);
        execl(MANY_ENDPOINTS_EXE, MANY_ENDPOINTS_EXE, domain_text.c_str(), count_text.c_str(), nullptr);
        _exit(127);
    }
    close(ready_fds[1]);
    char ready[8] = {};
    if (read(ready_fds[0], ready, sizeof ready - 1) <= 0) {
        std::fprintf(stderr, "the endpoint helper did not start\n");
        waitpid(helper, nullptr, 0);
        return 1;
    }
    std::printf("domain %d, %zu remote writers and readers on loopback\n", domain, endpoints);

    std::vector<double> bare, monitor;
    for (int round = 0; round < 3; ++round) {
        bare.push_back(in_child([&] { return measure_bare(domain, endpoints); }));
        monitor.push_back(in_child([&] { return measure_monitor(domain, endpoints); }));
        std::printf("round %d: bare reader %8.1f ms   monitor %8.1f ms\n", round + 1, bare.back(),
                    monitor.back());
    }
    std::printf("median:  bare reader %8.1f ms   monitor %8.1f ms   ratio %.2f (goal <= 1.5)\n",
                median(bare), median(monitor), median(monitor) / median(bare));
    kill(helper, SIGKILL);
    waitpid(helper, nullptr, 0);
    return 0;
}
