// Benchmark helper: <count> Cyclone DDS participants, each with the monitoring agent attached
// (statistics every second) and one writer and one reader of "bench/statistics" in a partition
// of their own. Every second each writer writes 1 to 5 samples (the number changes from second
// to second, so the counts shown change too) and each reader takes what came, and both report
// it to the agent. Prints "ready" once all exist, then runs until killed.
// Usage: agent_participants <domain id> <count>; CYCLONEDDS_URI configures the domain.
#include <dds/dds.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "vodazada/agent.h"
#include "bench_sample.h"

namespace {

struct Participant {
    vodazada_agent *agent = nullptr;
    dds_entity_t writer = 0;
    dds_entity_t reader = 0;
};

bool create(int domain, const std::string &partition, Participant *out) {
    const dds_entity_t participant = dds_create_participant(domain, nullptr, nullptr);
    if (participant < 0) return false;
    out->agent = vodazada_agent_attach(participant, nullptr);
    dds_qos_t *qos = dds_create_qos();
    dds_qset_partition1(qos, partition.c_str());
    const dds_entity_t publisher = dds_create_publisher(participant, qos, nullptr);
    const dds_entity_t subscriber = dds_create_subscriber(participant, qos, nullptr);
    dds_delete_qos(qos);
    const dds_entity_t topic = dds_create_topic(participant, &BenchSample_desc, "bench/statistics", nullptr, nullptr);
    out->writer = dds_create_writer(publisher, topic, nullptr, nullptr);
    out->reader = dds_create_reader(subscriber, topic, nullptr, nullptr);
    return out->agent != nullptr && out->writer > 0 && out->reader > 0;
}

void exchange(Participant &participant, int32_t samples_to_write) {
    for (int32_t value = 0; value < samples_to_write; ++value) {
        BenchSample sample{value};
        if (dds_write(participant.writer, &sample) == DDS_RETCODE_OK)
            vodazada_agent_count_written(participant.agent, participant.writer, 1, sizeof sample);
    }
    void *samples[16] = {};
    dds_sample_info_t infos[16];
    int taken;
    while ((taken = dds_take(participant.reader, samples, infos, 16, 16)) > 0) {
        vodazada_agent_count_read(participant.agent, participant.reader, taken, taken * sizeof(BenchSample));
        dds_return_loan(participant.reader, samples, taken);
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) return 2;
    const int domain = atoi(argv[1]);
    std::vector<Participant> participants(atoi(argv[2]));
    for (size_t i = 0; i < participants.size(); ++i)
        if (!create(domain, "bench_" + std::to_string(getpid()) + "_" + std::to_string(i), &participants[i]))
            return 1;
    printf("ready\n");
    fflush(stdout);
    for (int32_t second = 0;; ++second) {
        for (size_t i = 0; i < participants.size(); ++i) exchange(participants[i], 1 + (second + i) % 5);
        dds_sleepfor(DDS_SECS(1));
    }
}
