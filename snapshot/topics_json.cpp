#include "topics_json.h"

using json = nlohmann::ordered_json;

namespace {

template <typename Endpoint>
json keys_json(const std::vector<const Endpoint *> &endpoints) {
    json keys = json::array();
    for (const Endpoint *endpoint : endpoints) keys.push_back(entity_key_text(*endpoint->get_entity_key()));
    return keys;
}

}  // namespace

json topic_json(TopicMap::const_iterator topic, const TopicAnalysis &analysis) {
    json pairs = json::array();
    for (const AnalysedPair &pair : analysis.pairs)
        pairs.push_back({{"writer", entity_key_text(*pair.writer->get_entity_key())},
                         {"reader", entity_key_text(*pair.reader->get_entity_key())},
                         {"verdict", match_verdict_name(pair.analysis.verdict)},
                         {"reasons", match_reasons(pair.writer->discovered, pair.reader->discovered, pair.analysis)}});
    json unmatched = json::array();
    for (const UnmatchedEndpoint &endpoint : analysis.unmatched)
        unmatched.push_back(entity_key_text(*endpoint.endpoint->get_entity_key()));
    return {{"name", topic->first},
            {"writers", keys_json(topic->second.writers)},
            {"readers", keys_json(topic->second.readers)},
            {"pairs", pairs},
            {"matched_pairs", analysis.matched_pairs},
            {"unmatched", unmatched},
            {"near_misses", analysis.near_misses}};
}

void MatchFindingsJson::add(TopicMap::const_iterator topic, const TopicAnalysis &analysis) {
    for (const MatchFinding &finding : analysis.findings)
        by_severity_[static_cast<int>(finding.severity)].push_back(
            {{"severity", severity_name(finding.severity)},
             {"message", finding_message(topic, analysis, finding)},
             {"endpoints", finding_endpoints(topic, analysis, finding)}});
}

json MatchFindingsJson::list() const {
    json list = json::array();
    for (int severity = 2; severity >= 0; --severity)
        for (const json &finding : by_severity_[severity]) list.push_back(finding);
    return list;
}
