/*
 * Copies what the monitoring agents report out of the monitor's registries and turns the copies
 * into Prometheus families. read_agent_statistics copies participants in one hold of the lock.
 * Only when per_endpoint is set does it go on to writers and readers through read_endpoints, which
 * gives up the lock before each slice of 500. add_agent_metrics then builds every family from the
 * copies without the lock, adding the writer and reader families only when the readings were taken
 * per endpoint.
 */
#include "agent_metrics.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "lock_turn.h"
#include "metric_family.h"
#include "record_labels.h"

namespace {

// Divides a CPU time's nanoseconds into seconds, so it becomes one number.
const double NS_PER_SECOND = 1e9;

// A count the agent sends as a signed 32-bit number; a negative one is no count.
double count_of(int32_t value) { return value < 0 ? 0 : value; }

// Records read under one hold of the lock.
const size_t SLICE = 500;

template <typename Endpoint>
bool has_reading(const Endpoint *endpoint) {
    // A null endpoint also covers a key whose record was deleted while read_endpoints had let go
    // of the lock.
    return endpoint != nullptr && endpoint->is_alive() && endpoint->has_statistics;
}

// The keys of the records with a reading, then their readings a slice at a time: a record that
// left meanwhile is left out.
template <typename Endpoint, typename Statistics>
void read_endpoints(orrery_monitor &monitor, const EndpointRegistry<Endpoint> &registry,
                    std::vector<AgentReading<Statistics>> *readings) {
    // A unique_lock rather than a lock_guard, because give_lock_a_turn releases it and takes it
    // again between slices.
    std::unique_lock<std::mutex> lock(monitor.lock);
    // Keys rather than pointers are kept across the turns of the lock, so each record is found
    // again by key after a turn.
    std::vector<DDS_EntityKey_t> keys;
    registry.walk([&](const Endpoint *endpoint) {
        if (has_reading(endpoint)) keys.push_back(*endpoint->get_entity_key());
    });
    readings->reserve(keys.size());
    // With 1200 keys the slices are 0–499, 500–999 and 1000–1199, and the lock is given a turn
    // before each of the three, the first one right after the walk of the keys.
    for (size_t first = 0; first < keys.size(); first += SLICE) {
        give_lock_a_turn(lock);
        for (size_t i = first; i < std::min(first + SLICE, keys.size()); ++i) {
            const Endpoint *endpoint = registry.find(keys[i]);
            // find gives null for a key whose record was deleted during the turn; has_reading
            // drops that case and a record no longer alive alike.
            if (!has_reading(endpoint)) continue;
            // topic_name is a fixed-size char array, and strnlen bounds the copy at its size, so
            // the string stops at the first NUL or at the array's end. The statistics are copied
            // whole, so the reading outlives the lock.
            readings->push_back({keys[i], host_of(monitor, keys[i]),
                                 std::string(endpoint->topic_name, strnlen(endpoint->topic_name, sizeof endpoint->topic_name)),
                                 endpoint->statistics});
        }
    }
}

// The labels of an endpoint's reading: host, topic, and its key under role.
template <typename Statistics>
LabelPairs endpoint_labels(const AgentReading<Statistics> &reading, const char *role) {
    // Host and topic bytes go through valid_utf8; the key goes under the label name the caller
    // gives, "writer" or "reader".
    return {{"host", valid_utf8(reading.host.c_str())},
            {"topic", valid_utf8(reading.topic_or_name.c_str())},
            {role, entity_key_text(reading.key)}};
}

void add_writer_metrics(const AgentReadings &readings, std::vector<prometheus::MetricFamily> *families) {
    prometheus::MetricFamily samples =
        counter_family("vodazada_writer_sent_samples_total", "Samples the writer sent, as its agent reports");
    prometheus::MetricFamily bytes =
        counter_family("vodazada_writer_sent_bytes_total", "Bytes of samples the writer sent, as its agent reports");
    // One sample per writer goes into each family, so each family reserves room for all of them.
    for (prometheus::MetricFamily *family : {&samples, &bytes}) family->metric.reserve(readings.writers.size());
    for (const auto &reading : readings.writers) {
        const LabelPairs labels = endpoint_labels(reading, "writer");
        add_sample(samples, labels, reading.statistics.sent_sample_count.value);
        add_sample(bytes, labels, reading.statistics.sent_sample_bytes.value);
    }
    families->push_back(std::move(samples));
    families->push_back(std::move(bytes));
}

// Four families, and each reader adds exactly one sample to every one of them.
void add_reader_metrics(const AgentReadings &readings, std::vector<prometheus::MetricFamily> *families) {
    prometheus::MetricFamily samples = counter_family("vodazada_reader_received_samples_total",
                                                      "Samples the reader received, as its agent reports");
    prometheus::MetricFamily bytes = counter_family("vodazada_reader_received_bytes_total",
                                                    "Bytes of samples the reader received, as its agent reports");
    prometheus::MetricFamily lost =
        counter_family("vodazada_reader_lost_samples_total", "Samples the reader lost (DDS's sample lost status)");
    prometheus::MetricFamily rejected = counter_family("vodazada_reader_rejected_samples_total",
                                                       "Samples the reader rejected (DDS's sample rejected status)");
    for (prometheus::MetricFamily *family : {&samples, &bytes, &lost, &rejected})
        family->metric.reserve(readings.readers.size());
    for (const auto &reading : readings.readers) {
        const LabelPairs labels = endpoint_labels(reading, "reader");
        const DDSMonitoring_SimpleDataReaderEntityStatistics &stat = reading.statistics;
        add_sample(samples, labels, stat.recv_sample_count.value);
        add_sample(bytes, labels, stat.recv_sample_bytes.value);
        // Lost and rejected totals pass through count_of, so a negative total shows as 0; the
        // received counts are passed as they came.
        add_sample(lost, labels, count_of(stat.sample_lost_status.total_count.value));
        add_sample(rejected, labels, count_of(stat.sample_rejected_status.total_count));
    }
    // Families are appended in the order samples, bytes, lost, rejected.
    for (prometheus::MetricFamily *family : {&samples, &bytes, &lost, &rejected}) families->push_back(std::move(*family));
}

// A CPU time the agent sends; a negative one is no time.
void add_cpu_seconds(prometheus::MetricFamily &family, LabelPairs labels, const char *mode, const dds_Duration_t &time) {
    // labels is taken by value, so the user and system calls each add their own mode label to a
    // copy of the caller's shared labels.
    labels.emplace_back("mode", mode);
    // With sec 3 and nanosec 250000000 the value is 3.25. A negative sec adds no sample at all, so
    // that mode's series is absent rather than 0.
    if (time.sec >= 0) add_sample(family, labels, time.sec + time.nanosec / NS_PER_SECOND);
}

void add_participant_metrics(const AgentReadings &readings, std::vector<prometheus::MetricFamily> *families) {
    prometheus::MetricFamily cpu = counter_family(
        "vodazada_participant_cpu_seconds_total", "CPU time of the participant's process, in user and system mode");
    prometheus::MetricFamily memory = gauge_family(
        "vodazada_participant_resident_memory_bytes",
        "Resident memory of the participant's process, as its monitoring agent reports it");
    for (const auto &reading : readings.participants) {
        // The participant's labels are host, its key, and its name, which also goes through
        // valid_utf8.
        const LabelPairs labels = {{"host", valid_utf8(reading.host.c_str())},
                                   {"participant", entity_key_text(reading.key)},
                                   {"name", valid_utf8(reading.topic_or_name.c_str())}};
        add_cpu_seconds(cpu, labels, "user", reading.statistics.user_cpu_time.value);
        add_cpu_seconds(cpu, labels, "system", reading.statistics.kernel_cpu_time.value);
        add_sample(memory, labels, reading.statistics.total_memory_bytes);
    }
    families->push_back(std::move(cpu));
    families->push_back(std::move(memory));
}

}  // namespace

// Participants are always read, in one walk under a single hold of the lock with no slicing.
AgentReadings read_agent_statistics(orrery_monitor &monitor, bool per_endpoint) {
    AgentReadings readings;
    readings.per_endpoint = per_endpoint;
    {
        std::lock_guard<std::mutex> lock(monitor.lock);
        monitor.participants.walk([&](const DomainParticipantInfo *participant) {
            if (!has_reading(participant)) return;
            const DDS_EntityKey_t &key = *participant->get_entity_key();
            readings.participants.push_back({key, host_of(monitor, key), participant->name, participant->statistics});
        });
    }
    // With per_endpoint off, the writer and reader vectors stay empty, and the flag stored above
    // makes add_agent_metrics skip them.
    if (!per_endpoint) return readings;
    read_endpoints(monitor, monitor.writers, &readings.writers);
    read_endpoints(monitor, monitor.readers, &readings.readers);
    return readings;
}

// The families come in this order: participant CPU and memory, then the writers' two, then the
// readers' four.
void add_agent_metrics(const AgentReadings &readings, std::vector<prometheus::MetricFamily> *families) {
    add_participant_metrics(readings, families);
    if (!readings.per_endpoint) return;
    add_writer_metrics(readings, families);
    add_reader_metrics(readings, families);
}
