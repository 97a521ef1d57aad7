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

// What every topic's analysis gives the metrics: its counts and the endpoints DDS refuses to
// pair although they share a partition.
struct DomainAnalysis {
    std::vector<prometheus::MetricFamily> topic_families;
    FindingCounts findings;
    std::set<const EntityInfo *> refused;
};

DomainAnalysis analyse_domain(const orrery_monitor &monitor) {
    DomainAnalysis result;
    prometheus::MetricFamily writers = gauge_family("vodazada_topic_writers", "Live writers of the topic");
    prometheus::MetricFamily readers = gauge_family("vodazada_topic_readers", "Live readers of the topic");
    prometheus::MetricFamily matched =
        gauge_family("vodazada_topic_matched_pairs", "Writer/reader pairs of the topic that DDS matches");
    prometheus::MetricFamily unmatched = gauge_family(
        "vodazada_topic_unmatched_pairs", "Writer/reader pairs of the topic that DDS does not match, whatever the reason");
    const TopicMap topics = topics_of(monitor);
    for (auto topic = topics.begin(); topic != topics.end(); ++topic) {
        const TopicAnalysis analysis = analyse_topic(topics, topic);
        const std::string name = valid_utf8(topic->first.c_str());
        add_sample(writers, {{"topic", name}}, topic->second.writers.size());
        add_sample(readers, {{"topic", name}}, topic->second.readers.size());
        add_sample(matched, {{"topic", name}}, analysis.matched_pairs);
        add_sample(unmatched, {{"topic", name}}, analysis.pairs.size() - analysis.matched_pairs);
        for (const MatchFinding &finding : analysis.findings) {
            ++result.findings[{kind_name(finding.kind), severity_name(finding.severity)}];
            if (finding.kind != FindingKind::pair_refused) continue;
            result.refused.insert(analysis.pairs[finding.index].writer);
            result.refused.insert(analysis.pairs[finding.index].reader);
        }
    }
    result.topic_families = {std::move(writers), std::move(readers), std::move(matched), std::move(unmatched)};
    return result;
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

prometheus::MetricFamily status_family(const char *name, const char *help, const StatusCounts &counts) {
    prometheus::MetricFamily family = gauge_family(name, help);
    for (const auto &[labels, count] : counts) add_sample(family, {{"host", labels.first}, {"status", labels.second}}, count);
    return family;
}

// Counts the endpoints by host and status, and the flags among them as findings.
template <typename Endpoint>
StatusCounts count_endpoints(const orrery_monitor &monitor, const EndpointRegistry<Endpoint> &registry,
                             DomainAnalysis &analysis) {
    StatusCounts counts;
    registry.walk([&](const Endpoint *endpoint) {
        ++counts[{host_label(monitor, *endpoint->get_entity_key()), endpoint_status(*endpoint, analysis.refused)}];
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
        ++participants[{host_label(monitor, *participant->get_entity_key()), participant->is_alive() ? "alive" : "gone"}];
    });
    families->push_back(status_family("vodazada_participants", "Domain participants known, by host and status", participants));
    families->push_back(status_family("vodazada_writers", "Data writers known, by host and status",
                                      count_endpoints(monitor, monitor.writers, analysis)));
    families->push_back(status_family("vodazada_readers", "Data readers known, by host and status",
                                      count_endpoints(monitor, monitor.readers, analysis)));
    families->push_back(findings_family(std::move(analysis.findings)));
    for (prometheus::MetricFamily &family : analysis.topic_families) families->push_back(std::move(family));
}
