#include "topics_json.h"

#include <algorithm>

using json = nlohmann::ordered_json;

namespace {

template <typename Endpoint>
json keys_json(const std::vector<const Endpoint *> &endpoints) {
    json keys = json::array();
    for (const Endpoint *endpoint : endpoints) keys.push_back(entity_key_text(*endpoint->get_entity_key()));
    return keys;
}

}  // namespace

json topic_json(const std::string &name, const TopicEndpoints &endpoints, const TopicAnalysis &analysis) {
    json pairs = json::array();
    for (const AnalysedPair &pair : analysis.pairs)
        pairs.push_back({{"writer", entity_key_text(*pair.writer->get_entity_key())},
                         {"reader", entity_key_text(*pair.reader->get_entity_key())},
                         {"verdict", match_verdict_name(pair.analysis.verdict)},
                         {"reasons", pair.analysis.reasons}});
    return {{"name", name},
            {"writers", keys_json(endpoints.writers)},
            {"readers", keys_json(endpoints.readers)},
            {"pairs", pairs},
            {"matched_pairs", analysis.matched_pairs},
            {"unmatched", analysis.unmatched},
            {"near_misses", analysis.near_misses}};
}

json match_findings_json(const std::vector<MatchFinding> &findings) {
    std::vector<const MatchFinding *> ordered;
    for (const MatchFinding &finding : findings) ordered.push_back(&finding);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const MatchFinding *a, const MatchFinding *b) { return a->severity > b->severity; });
    json list = json::array();
    for (const MatchFinding *finding : ordered)
        list.push_back({{"severity", severity_name(finding->severity)},
                        {"message", finding->message},
                        {"endpoints", finding->endpoints}});
    return list;
}
