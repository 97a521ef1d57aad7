/*
 * Renders one topic's match analysis as hand-built, indented JSON text, and gathers findings from
 * many topics by severity. topic_text turns the writers and readers into key strings and puts each
 * summary field on its own line. It then writes one line per analysed writer/reader pair, and
 * computes reasons only for pairs with failed checks. MatchFindingsJson sorts each topic's
 * findings into three buckets through add, and list returns them from the highest index down.
 */
#include "topics_json.h"

#include "ros_json.h"

using json = nlohmann::ordered_json;

namespace {

// dump(-1) gives one line without indentation, and the replace handler puts U+FFFD for invalid
// UTF-8 instead of throwing.
std::string compact(const json &value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

template <typename Endpoint>
std::vector<std::string> keys_of(const std::vector<const Endpoint *> &endpoints) {
    std::vector<std::string> keys;
    keys.reserve(endpoints.size());
    for (const Endpoint *endpoint : endpoints) keys.push_back(entity_key_text(*endpoint->get_entity_key()));
    return keys;
}

}  // namespace

std::string topic_text(TopicMap::const_iterator topic, const TopicAnalysis &analysis, size_t indentation) {
    const std::string line = "\n" + std::string(indentation + 2, ' ');
    const std::vector<std::string> writers = keys_of(topic->second.writers), readers = keys_of(topic->second.readers);
    json unmatched = json::array();
    for (const UnmatchedEndpoint &endpoint : analysis.unmatched)
        unmatched.push_back(entity_key_text(*endpoint.endpoint->get_entity_key()));
    // A null ros_name leaves the "ros_name" field out entirely instead of writing null.
    const json ros_name = ros_topic_json(topic->first);
    std::string text = "{" + line + "\"name\": " + compact(topic->first) + "," + line +
                       (ros_name.is_null() ? "" : "\"ros_name\": " + compact(ros_name) + "," + line) + "\"writers\": " +
                       compact(writers) + "," + line + "\"readers\": " + compact(readers) + "," + line +
                       "\"matched_pairs\": " + std::to_string(analysis.matched_pairs) + "," + line +
                       "\"unmatched\": " + compact(unmatched) + "," + line + "\"near_misses\": " +
                       compact(analysis.near_misses) + "," + line + "\"pairs\": [";
    // Pairs are taken as ordered writer by writer. Pair i belongs to writer i / readers and reader
    // i % readers: with 3 readers, pair 4 is writer 1 and reader 1.
    const size_t per_writer = readers.size();
    for (size_t i = 0; i < analysis.pairs.size(); ++i) {
        const AnalysedPair &pair = analysis.pairs[i];
        // When no check failed, "[]" is written directly and match_reasons is not called.
        const std::string reasons =
            pair.analysis.failed == 0
                ? "[]"
                : compact(match_reasons(pair.writer->discovered, pair.reader->discovered, pair.analysis));
        text += (i == 0 ? "" : ",") + line + "  {\"writer\": \"" + writers[i / per_writer] + "\", \"reader\": \"" +
                readers[i % per_writer] + "\", \"verdict\": \"" + match_verdict_name(pair.analysis.verdict) +
                "\", \"reasons\": " + reasons + "}";
    }
    // An empty pair list closes as "[]" on the same line; otherwise the bracket gets a line of its
    // own, and the brace sits at the caller's indentation.
    return text + (analysis.pairs.empty() ? "]" : line + "]") + "\n" + std::string(indentation, ' ') + "}";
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
    // Buckets are read from index 2 down to 0; within one severity, findings keep the order in
    // which add received them.
    for (int severity = 2; severity >= 0; --severity)
        for (const json &finding : by_severity_[severity]) list.push_back(finding);
    return list;
}
