// The snapshot's view of the domain topic by topic (topic_analysis.h): each topic with its
// writers, readers and every pair's verdict and reasons; and the findings of the analysis with
// their severity.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "topic_analysis.h"

// The topic's object as text: {"name", "writers", "readers", "matched_pairs", "unmatched",
// "near_misses", "pairs": [{"writer", "reader", "verdict", "reasons"}]}, each field on a line of
// its own and each pair on one line (a large topic has many), its lines after the first indented
// by indentation. Invalid UTF-8 in the reasons is replaced by U+FFFD.
std::string topic_text(TopicMap::const_iterator topic, const TopicAnalysis &analysis, size_t indentation);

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
