#include "domain_metrics.h"

#include <map>
#include <set>
#include <string>
#include <utility>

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

using FindingCounts = std::map<std::pair<std::string, std::string>, size_t>;  // kind, severity

// One topic's counts. Names that differ only in bytes that are not UTF-8 share one label value,
// and so one entry: a page may not hold one series twice.
struct TopicCounts {
    size_t writers = 0, readers = 0, matched = 0, unmatched = 0;
};

// What every topic's analysis gives the metrics: its counts and the endpoints DDS refuses to
// pair although they share a partition.
struct DomainAnalysis {
    std::map<std::string, TopicCounts> topics;
    FindingCounts findings;
    std::set<const EntityInfo *> refused;
};

DomainAnalysis analyse_domain(const orrery_monitor &monitor) {
    DomainAnalysis result;
    const TopicMap topics = topics_of(monitor);
    for (auto topic = topics.begin(); topic != topics.end(); ++topic) {
        const TopicAnalysis analysis = analyse_topic(topics, topic);
        TopicCounts &counts = result.topics[valid_utf8(topic->first.c_str())];
        counts.writers += topic->second.writers.size();
        counts.readers += topic->second.readers.size();
        counts.matched += analysis.matched_pairs;
        counts.unmatched += analysis.pairs.size() - analysis.matched_pairs;
        for (const MatchFinding &finding : analysis.findings) {
            ++result.findings[{kind_name(finding.kind), severity_name(finding.severity)}];
            if (finding.kind != FindingKind::pair_refused) continue;
            result.refused.insert(analysis.pairs[finding.index].writer);
            result.refused.insert(analysis.pairs[finding.index].reader);
        }
    }
    return result;
}

void add_topic_families(const std::map<std::string, TopicCounts> &topics,
                        std::vector<prometheus::MetricFamily> *families) {
    prometheus::MetricFamily writers = gauge_family("vodazada_topic_writers", "Live writers of the topic");
    prometheus::MetricFamily readers = gauge_family("vodazada_topic_readers", "Live readers of the topic");
    prometheus::MetricFamily matched =
        gauge_family("vodazada_topic_matched_pairs", "Writer/reader pairs of the topic that DDS matches");
    prometheus::MetricFamily unmatched = gauge_family(
        "vodazada_topic_unmatched_pairs", "Writer/reader pairs of the topic that DDS does not match, whatever the reason");
    for (const auto &[topic, counts] : topics) {
        add_sample(writers, {{"topic", topic}}, counts.writers);
        add_sample(readers, {{"topic", topic}}, counts.readers);
        add_sample(matched, {{"topic", topic}}, counts.matched);
        add_sample(unmatched, {{"topic", topic}}, counts.unmatched);
    }
    for (prometheus::MetricFamily *family : {&writers, &readers, &matched, &unmatched})
        families->push_back(std::move(*family));
}

// One status per endpoint, the first that holds: gone, its two flags as the window shows them,
// in a pair DDS refuses, else ok.
template <typename Endpoint>
const char *endpoint_status(const Endpoint &endpoint, const std::set<const EntityInfo *> &refused) {
    if (!endpoint.is_alive()) return "gone";
    if (endpoint.incompatible_qos) return INCOMPATIBLE_QOS;
    if (endpoint.inconsistent_topic) return INCONSISTENT_TOPIC;
    return refused.count(&endpoint) != 0 ? "will_not_match" : "ok";
}

using StatusCounts = std::map<std::pair<std::string, std::string>, size_t>;  // host, status

// Hosts counted by their bytes, shown as valid UTF-8 (two that differ only in invalid bytes
// count as one).
prometheus::MetricFamily status_family(const char *name, const char *help, const StatusCounts &counts) {
    StatusCounts shown;
    for (const auto &[labels, count] : counts) shown[{valid_utf8(labels.first.c_str()), labels.second}] += count;
    prometheus::MetricFamily family = gauge_family(name, help);
    for (const auto &[labels, count] : shown) add_sample(family, {{"host", labels.first}, {"status", labels.second}}, count);
    return family;
}

// Counts the endpoints by host and status, and the flags among them as findings.
template <typename Endpoint>
StatusCounts count_endpoints(const orrery_monitor &monitor, const EndpointRegistry<Endpoint> &registry,
                             DomainAnalysis &analysis) {
    StatusCounts counts;
    registry.walk([&](const Endpoint *endpoint) {
        ++counts[{host_of(monitor, *endpoint->get_entity_key()), endpoint_status(*endpoint, analysis.refused)}];
        const char *error = severity_name(Severity::error);
        if (endpoint->incompatible_qos) ++analysis.findings[{INCOMPATIBLE_QOS, error}];
        if (endpoint->inconsistent_topic) ++analysis.findings[{INCONSISTENT_TOPIC, error}];
    });
    return counts;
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

void add_domain_metrics(const orrery_monitor &monitor, std::vector<prometheus::MetricFamily> *families) {
    DomainAnalysis analysis = analyse_domain(monitor);
    StatusCounts participants;
    monitor.participants.walk([&](const DomainParticipantInfo *participant) {
        ++participants[{host_of(monitor, *participant->get_entity_key()), participant->is_alive() ? "alive" : "gone"}];
    });
    families->push_back(status_family("vodazada_participants", "Domain participants known, by host and status", participants));
    families->push_back(status_family("vodazada_writers", "Data writers known, by host and status",
                                      count_endpoints(monitor, monitor.writers, analysis)));
    families->push_back(status_family("vodazada_readers", "Data readers known, by host and status",
                                      count_endpoints(monitor, monitor.readers, analysis)));
    families->push_back(findings_family(std::move(analysis.findings)));
    add_topic_families(analysis.topics, families);
}
