#include "domain_metrics.h"

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "lock_turn.h"
#include "metric_family.h"
#include "record_labels.h"
#include "topic_analysis.h"

namespace {

// Each kind of finding as its label says it, with the severity it always has: validation's two
// flags, then the match analysis' kinds. Every pair is shown, at zero when nothing is found, so
// that an alert on it has a series to read.
const char INCOMPATIBLE_QOS[] = "incompatible_qos";
const char INCONSISTENT_TOPIC[] = "inconsistent_topic";
const char *const FLAG_KINDS[] = {INCOMPATIBLE_QOS, INCONSISTENT_TOPIC};
struct AnalysisKind {
    FindingKind kind;
    const char *name;
    Severity severity;
};
const AnalysisKind ANALYSIS_KINDS[] = {
    {FindingKind::pair_refused, "refused_pair", Severity::error},
    {FindingKind::pair_ros_types_differ, "ros_type_mismatch", Severity::error},
    {FindingKind::pair_apart, "partitions_apart", Severity::info},
    {FindingKind::pair_undecided, "undecided_pair", Severity::info},
    {FindingKind::unmatched, "unmatched_endpoint", Severity::warning},
    {FindingKind::near_miss, "near_miss_name", Severity::warning},
};

const char *kind_name(FindingKind kind) {
    for (const AnalysisKind &known : ANALYSIS_KINDS)
        if (known.kind == kind) return known.name;
    return "unknown";
}

using FindingCounts = decltype(DomainCounts::findings);

// Endpoints in a pair DDS refuses although the two share a partition, by key: the analysis
// lets go of the lock between slices, and a record may be deleted meanwhile.
using RefusedEndpoints = std::unordered_set<DDS_EntityKey_t, EntityKeyHash, EntityKeyEqual>;

uint64_t registries_generation(const orrery_monitor &monitor) {
    return monitor.writers.generation() + monitor.readers.generation();
}

void count_topic(TopicMap::const_iterator topic, const TopicAnalysis &analysis, DomainCounts &counts,
                 RefusedEndpoints &refused) {
    DomainCounts::Topic &topic_counts = counts.topics[topic->first];
    topic_counts.writers = topic->second.writers.size();
    topic_counts.readers = topic->second.readers.size();
    topic_counts.matched = analysis.matched_pairs;
    topic_counts.unmatched = analysis.pairs.size() - analysis.matched_pairs;
    for (const MatchFinding &finding : analysis.findings) {
        ++counts.findings[{kind_name(finding.kind), severity_name(finding.severity)}];
        if (finding.kind != FindingKind::pair_refused) continue;
        refused.insert(*analysis.pairs[finding.index].writer->get_entity_key());
        refused.insert(*analysis.pairs[finding.index].reader->get_entity_key());
    }
}

// Every topic's analysis, a slice of time at a time: between two slices the window and the
// listener threads get the lock. When a record came or left meanwhile, the topics are collected
// again and the analysis goes on from the first topic it has not done.
void analyse_domain(const orrery_monitor &monitor, std::unique_lock<std::mutex> &lock, std::chrono::milliseconds slice,
                    DomainCounts &counts, RefusedEndpoints &refused) {
    auto slice_end = std::chrono::steady_clock::now() + slice;
    TopicMap topics = topics_of(monitor);
    uint64_t generation = registries_generation(monitor);
    auto topic = topics.cbegin();
    while (topic != topics.cend()) {
        if (std::chrono::steady_clock::now() >= slice_end) {
            const std::string next = topic->first;
            give_lock_a_turn(lock);
            slice_end = std::chrono::steady_clock::now() + slice;
            if (registries_generation(monitor) != generation) {
                topics = topics_of(monitor);
                generation = registries_generation(monitor);
                topic = topics.lower_bound(next);
                continue;
            }
        }
        count_topic(topic, analyse_topic(topics, topic), counts, refused);
        ++topic;
    }
}

// One status per endpoint, the first that holds: gone, its two flags as the window shows them,
// in a pair DDS refuses, else ok.
template <typename Endpoint>
const char *endpoint_status(const Endpoint &endpoint, const RefusedEndpoints &refused) {
    if (!endpoint.is_alive()) return "gone";
    if (endpoint.incompatible_qos) return INCOMPATIBLE_QOS;
    if (endpoint.inconsistent_topic) return INCONSISTENT_TOPIC;
    return refused.count(*endpoint.get_entity_key()) != 0 ? "will_not_match" : "ok";
}

// Counts by participant and status, then by host: a host is looked up once per participant.
class HostStatusCounter {
public:
    void add(const DDS_EntityKey_t &key, const char *status) { ++by_participant_[participant_key_of(&key)][status]; }
    void add_to(const orrery_monitor &monitor, DomainCounts::ByHostAndStatus &counts) const {
        for (const auto &[participant, statuses] : by_participant_) {
            const std::string host = host_of(monitor, participant);
            for (const auto &[status, count] : statuses) counts[{host, status}] += count;
        }
    }

private:
    // Statuses are the literals above; one text under two addresses only makes two entries.
    std::unordered_map<DDS_EntityKey_t, std::map<const char *, size_t>, EntityKeyHash, EntityKeyEqual> by_participant_;
};

// Counts the endpoints by host and status, and the flags among them as findings.
template <typename Endpoint>
void count_endpoints(const orrery_monitor &monitor, const EndpointRegistry<Endpoint> &registry,
                     const RefusedEndpoints &refused, DomainCounts::ByHostAndStatus &counts,
                     FindingCounts &findings) {
    HostStatusCounter counter;
    size_t incompatible = 0, inconsistent = 0;
    registry.walk([&](const Endpoint *endpoint) {
        counter.add(*endpoint->get_entity_key(), endpoint_status(*endpoint, refused));
        incompatible += endpoint->incompatible_qos ? 1 : 0;
        inconsistent += endpoint->inconsistent_topic ? 1 : 0;
    });
    counter.add_to(monitor, counts);
    findings[{INCOMPATIBLE_QOS, severity_name(Severity::error)}] += incompatible;
    findings[{INCONSISTENT_TOPIC, severity_name(Severity::error)}] += inconsistent;
}

// Hosts counted by their bytes, shown as valid UTF-8 (two that differ only in invalid bytes
// count as one).
prometheus::MetricFamily status_family(const char *name, const char *help, const DomainCounts::ByHostAndStatus &counts) {
    DomainCounts::ByHostAndStatus shown;
    for (const auto &[labels, count] : counts) shown[{valid_utf8(labels.first.c_str()), labels.second}] += count;
    prometheus::MetricFamily family = gauge_family(name, help);
    for (const auto &[labels, count] : shown) add_sample(family, {{"host", labels.first}, {"status", labels.second}}, count);
    return family;
}

// Topic names that differ only in bytes that are not UTF-8 share one label value, and so one
// series: a page may not hold one series twice.
void add_topic_families(const std::map<std::string, DomainCounts::Topic> &topics,
                        std::vector<prometheus::MetricFamily> *families) {
    std::map<std::string, DomainCounts::Topic> shown;
    for (const auto &[name, counts] : topics) {
        DomainCounts::Topic &merged = shown[valid_utf8(name.c_str())];
        merged.writers += counts.writers;
        merged.readers += counts.readers;
        merged.matched += counts.matched;
        merged.unmatched += counts.unmatched;
    }
    prometheus::MetricFamily writers = gauge_family("vodazada_topic_writers", "Live writers of the topic");
    prometheus::MetricFamily readers = gauge_family("vodazada_topic_readers", "Live readers of the topic");
    prometheus::MetricFamily matched =
        gauge_family("vodazada_topic_matched_pairs", "Writer/reader pairs of the topic that DDS matches");
    prometheus::MetricFamily unmatched = gauge_family(
        "vodazada_topic_unmatched_pairs", "Writer/reader pairs of the topic that DDS does not match, whatever the reason");
    for (const auto &[topic, counts] : shown) {
        add_sample(writers, {{"topic", topic}}, counts.writers);
        add_sample(readers, {{"topic", topic}}, counts.readers);
        add_sample(matched, {{"topic", topic}}, counts.matched);
        add_sample(unmatched, {{"topic", topic}}, counts.unmatched);
    }
    for (prometheus::MetricFamily *family : {&writers, &readers, &matched, &unmatched})
        families->push_back(std::move(*family));
}

prometheus::MetricFamily findings_family(FindingCounts counts) {
    for (const char *kind : FLAG_KINDS) counts[{kind, severity_name(Severity::error)}] += 0;
    for (const AnalysisKind &kind : ANALYSIS_KINDS) counts[{kind.name, severity_name(kind.severity)}] += 0;
    prometheus::MetricFamily family = gauge_family(
        "vodazada_findings",
        "What validation and the match analysis find now, by kind and severity (errors are what --snapshot "
        "exits with status 1 for)");
    for (const auto &[labels, count] : counts) add_sample(family, {{"kind", labels.first}, {"severity", labels.second}}, count);
    return family;
}

}  // namespace

DomainCounts count_domain(orrery_monitor &monitor, std::chrono::milliseconds slice) {
    DomainCounts counts;
    RefusedEndpoints refused;
    std::unique_lock<std::mutex> lock(monitor.lock);
    analyse_domain(monitor, lock, slice, counts, refused);
    HostStatusCounter participants;
    monitor.participants.walk([&](const DomainParticipantInfo *participant) {
        participants.add(*participant->get_entity_key(), participant->is_alive() ? "alive" : "gone");
    });
    participants.add_to(monitor, counts.participants);
    count_endpoints(monitor, monitor.writers, refused, counts.writers, counts.findings);
    count_endpoints(monitor, monitor.readers, refused, counts.readers, counts.findings);
    return counts;
}

void add_domain_metrics(const DomainCounts &counts, std::vector<prometheus::MetricFamily> *families) {
    families->push_back(status_family("vodazada_participants", "Domain participants known, by host and status",
                                      counts.participants));
    families->push_back(status_family("vodazada_writers", "Data writers known, by host and status", counts.writers));
    families->push_back(status_family("vodazada_readers", "Data readers known, by host and status", counts.readers));
    families->push_back(findings_family(counts.findings));
    add_topic_families(counts.topics, families);
}
