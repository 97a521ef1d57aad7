/*
 * Turns the validation reports that records hold into findings, in two ways. Per endpoint, it
 * walks that endpoint's own failures. For the whole domain, it walks every writer and reader and
 * merges what they report into maps keyed by text, which removes duplicates and sorts the output.
 * A failure with no failed rules stands for a type mismatch rather than an RxO rule.
 */
#include "findings_json.h"

#include <map>
#include <set>
#include <string>
#include <utility>

#include "validation_report.h"

using json = nlohmann::ordered_json;

const char *const TYPE_CONSISTENCY_RULE = "TypeConsistency";

namespace {

// Writer key, reader key -> the rules the pair fails, and the topic and type they share.
struct IncompatiblePair {
    uint8_t failed_rules = 0;
    std::string topic, type;
};
using IncompatiblePairs = std::map<std::pair<std::string, std::string>, IncompatiblePair>;
// Topic, type -> the keys of its endpoints that found another type on it.
using InconsistentTopics = std::map<std::pair<std::string, std::string>, std::set<std::string>>;

template <typename Endpoint>
void collect(const EndpointRegistry<Endpoint> &registry, IncompatiblePairs &pairs, InconsistentTopics &topics) {
    registry.walk([&](const Endpoint *endpoint) {
        for (const ValidationReport::Failure &failure : endpoint->get_status_report().failures()) {
            // Type mismatches are not listed as pairs; they reach the summary through the
            // inconsistent_topic flag below.
            if (failure.failed_rules == 0) continue;
            std::pair<std::string, std::string> keys{entity_key_text(failure.writer_or_counterpart),
                                                     entity_key_text(failure.reader)};
            // When both endpoints of a pair report it, the same key pair is met twice. The rule
            // bits are ORed together, and topic and type come from whichever endpoint was walked
            // last.
            IncompatiblePair &pair = pairs[keys];
            pair.failed_rules |= failure.failed_rules;
            pair.topic = endpoint->topic_name;
            pair.type = endpoint->type_name;
        }
        if (endpoint->inconsistent_topic)
            topics[{endpoint->topic_name, endpoint->type_name}].insert(entity_key_text(*endpoint->get_entity_key()));
    });
}

}  // namespace

json findings_json(const EntityInfo &endpoint) {
    const DDS_EntityKey_t &self = *endpoint.get_entity_key();
    json findings = json::array();
    for (const ValidationReport::Failure &failure : endpoint.get_status_report().failures()) {
        if (failure.failed_rules == 0) {
            findings.push_back(
                {{"rule", TYPE_CONSISTENCY_RULE}, {"other", entity_key_text(failure.writer_or_counterpart)}});
            continue;
        }
        // The failure names the writer first and the reader second. When this endpoint is the
        // writer, the other side is the reader, and otherwise the writer, so each entry names the
        // opposite side.
        bool self_is_writer = EntityKeyEqual()(failure.writer_or_counterpart, self);
        std::string other = entity_key_text(self_is_writer ? failure.reader : failure.writer_or_counterpart);
        for (const char *rule : rxo_rule_names(failure.failed_rules))
            findings.push_back({{"rule", rule}, {"other", other}});
    }
    return findings;
}

json findings_summary_json(const orrery_monitor &monitor) {
    IncompatiblePairs pairs;
    InconsistentTopics topics;
    collect(monitor.writers, pairs, topics);
    collect(monitor.readers, pairs, topics);
    json incompatible = json::array();
    for (const auto &[keys, pair] : pairs)
        incompatible.push_back({{"writer", keys.first},
                                {"reader", keys.second},
                                {"topic", pair.topic},
                                {"type", pair.type},
                                {"rules", rxo_rule_names(pair.failed_rules)}});
    json inconsistent = json::array();
    for (const auto &[names, endpoints] : topics)
        inconsistent.push_back({{"topic", names.first}, {"type", names.second}, {"endpoints", endpoints}});
    return {{"incompatible_qos", incompatible}, {"inconsistent_topics", inconsistent}};
}
