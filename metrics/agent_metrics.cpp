#include "agent_metrics.h"

#include <string>

#include "metric_family.h"
#include "record_labels.h"

namespace {

const double NS_PER_SECOND = 1e9;

// A count the agent sends as a signed 32-bit number; a negative one is no count.
double count_of(int32_t value) { return value < 0 ? 0 : value; }

// Visits the statistics of every live writer or reader that has had a statistics sample, with
// its labels: host, topic, and its key under role ("writer" or "reader").
template <typename Endpoint, typename Visit>
void walk_reported(const orrery_monitor &monitor, const EndpointRegistry<Endpoint> &registry, const char *role,
                   Visit visit) {
    registry.walk([&](const Endpoint *endpoint) {
        if (!endpoint->is_alive() || !endpoint->has_statistics) return;
        visit(endpoint->statistics, LabelPairs{{"host", host_label(monitor, *endpoint->get_entity_key())},
                                               {"topic", valid_utf8(endpoint->topic_name, sizeof endpoint->topic_name)},
                                               {role, entity_key_text(*endpoint->get_entity_key())}});
    });
}

void add_writer_metrics(const orrery_monitor &monitor, std::vector<prometheus::MetricFamily> *families) {
    prometheus::MetricFamily samples =
        counter_family("vodazada_writer_sent_samples_total", "Samples the writer sent, as its agent reports");
    prometheus::MetricFamily bytes =
        counter_family("vodazada_writer_sent_bytes_total", "Bytes of samples the writer sent, as its agent reports");
    walk_reported(monitor, monitor.writers, "writer",
                  [&](const DDSMonitoring_SimpleDataWriterEntityStatistics &stat, const LabelPairs &labels) {
                      add_sample(samples, labels, stat.sent_sample_count.value);
                      add_sample(bytes, labels, stat.sent_sample_bytes.value);
                  });
    families->push_back(std::move(samples));
    families->push_back(std::move(bytes));
}

void add_reader_metrics(const orrery_monitor &monitor, std::vector<prometheus::MetricFamily> *families) {
    prometheus::MetricFamily samples = counter_family("vodazada_reader_received_samples_total",
                                                      "Samples the reader received, as its agent reports");
    prometheus::MetricFamily bytes = counter_family("vodazada_reader_received_bytes_total",
                                                    "Bytes of samples the reader received, as its agent reports");
    prometheus::MetricFamily lost =
        counter_family("vodazada_reader_lost_samples_total", "Samples the reader lost (DDS's sample lost status)");
    prometheus::MetricFamily rejected = counter_family("vodazada_reader_rejected_samples_total",
                                                       "Samples the reader rejected (DDS's sample rejected status)");
    walk_reported(monitor, monitor.readers, "reader",
                  [&](const DDSMonitoring_SimpleDataReaderEntityStatistics &stat, const LabelPairs &labels) {
                      add_sample(samples, labels, stat.recv_sample_count.value);
                      add_sample(bytes, labels, stat.recv_sample_bytes.value);
                      add_sample(lost, labels, count_of(stat.sample_lost_status.total_count.value));
                      add_sample(rejected, labels, count_of(stat.sample_rejected_status.total_count));
                  });
    for (prometheus::MetricFamily *family : {&samples, &bytes, &lost, &rejected}) families->push_back(std::move(*family));
}

// A CPU time the agent sends; a negative one is no time.
void add_cpu_seconds(prometheus::MetricFamily &family, const LabelPairs &labels, const dds_Duration_t &time) {
    if (time.sec >= 0) add_sample(family, labels, time.sec + time.nanosec / NS_PER_SECOND);
}

void add_participant_metrics(const orrery_monitor &monitor, std::vector<prometheus::MetricFamily> *families) {
    prometheus::MetricFamily cpu = counter_family(
        "vodazada_participant_cpu_seconds_total", "CPU time of the participant's process, in user and system mode");
    prometheus::MetricFamily memory = gauge_family(
        "vodazada_participant_memory_bytes", "Memory of the participant's process as its monitoring agent reports it");
    monitor.participants.walk([&](const DomainParticipantInfo *participant) {
        if (!participant->is_alive() || !participant->has_statistics) return;
        const std::string key = entity_key_text(*participant->get_entity_key());
        const std::string host = host_label(monitor, *participant->get_entity_key());
        const std::string name = valid_utf8(participant->name.c_str());
        const DDSMonitoring_SimpleDomainParticipantEntityStatistics &stat = participant->statistics;
        add_cpu_seconds(cpu, {{"host", host}, {"participant", key}, {"name", name}, {"mode", "user"}},
                        stat.user_cpu_time.value);
        add_cpu_seconds(cpu, {{"host", host}, {"participant", key}, {"name", name}, {"mode", "system"}},
                        stat.kernel_cpu_time.value);
        add_sample(memory, {{"host", host}, {"participant", key}, {"name", name}}, stat.total_memory_bytes);
    });
    families->push_back(std::move(cpu));
    families->push_back(std::move(memory));
}

}  // namespace

void add_agent_metrics(const orrery_monitor &monitor, bool per_endpoint,
                       std::vector<prometheus::MetricFamily> *families) {
    add_participant_metrics(monitor, families);
    if (!per_endpoint) return;
    add_writer_metrics(monitor, families);
    add_reader_metrics(monitor, families);
}
