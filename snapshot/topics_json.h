// The snapshot's view of the domain topic by topic (topic_analysis.h): each topic with its
// writers, readers and every pair's verdict and reasons; and the findings of the analysis with
// their severity.
#pragma once

#include <nlohmann/json.hpp>

#include "topic_analysis.h"

// {"name", "writers", "readers", "pairs": [{"writer", "reader", "verdict", "reasons"}],
//  "matched_pairs", "unmatched", "near_misses"}
nlohmann::ordered_json topic_json(TopicMap::const_iterator topic, const TopicAnalysis &analysis);

// The findings of every topic's analysis, errors first, then warnings, then info:
// [{"severity", "message", "endpoints"}].
class MatchFindingsJson {
public:
    void add(TopicMap::const_iterator topic, const TopicAnalysis &analysis);
    bool has(Severity severity) const { return !by_severity_[static_cast<int>(severity)].empty(); }
    nlohmann::ordered_json list() const;

private:
    nlohmann::ordered_json by_severity_[3] = {nlohmann::ordered_json::array(), nlohmann::ordered_json::array(),
                                              nlohmann::ordered_json::array()};
};
