// The snapshot's view of the domain topic by topic (topic_analysis.h): each topic with its
// writers, readers and every pair's verdict and reasons; and the findings of the analysis with
// their severity.
#pragma once

#include <nlohmann/json.hpp>

#include "topic_analysis.h"

// {"name", "writers", "readers", "pairs": [{"writer", "reader", "verdict", "reasons"}],
//  "matched_pairs", "unmatched", "near_misses"}
nlohmann::ordered_json topic_json(const std::string &name, const TopicEndpoints &endpoints,
                                  const TopicAnalysis &analysis);

// [{"severity", "message", "endpoints"}], errors first, then warnings, then info.
nlohmann::ordered_json match_findings_json(const std::vector<MatchFinding> &findings);
