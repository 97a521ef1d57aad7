// The domain topic by topic, as DDS matches it: for each topic name, its live writers and readers
// known from discovery, every writer/reader pair's verdict (match_analysis.h), how many pairs
// match, the endpoints that match nobody, near misses among topic names, and the findings with
// their severity. GTK-free; the caller holds the monitor's lock while it reads the records.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "match_analysis.h"
#include "orrery_monitor.h"

enum class Severity { info, warning, error };

// One thing the analysis found, in words, with the keys of the endpoints it is about.
struct MatchFinding {
    Severity severity;
    std::string message;
    std::vector<std::string> endpoints;  // key texts
};

struct AnalysedPair {
    const DataWriterInfo *writer;
    const DataReaderInfo *reader;
    PairAnalysis analysis;
};

struct TopicEndpoints {
    std::vector<const DataWriterInfo *> writers;  // in key order
    std::vector<const DataReaderInfo *> readers;
};

// The live writers and readers known from discovery, by topic name (in name order).
using TopicMap = std::map<std::string, TopicEndpoints>;
TopicMap topics_of(const orrery_monitor &monitor);

struct TopicAnalysis {
    std::vector<AnalysedPair> pairs;  // writers by readers, in key order
    size_t matched_pairs = 0;
    std::vector<std::string> unmatched;    // key texts of the endpoints that match nobody
    std::vector<std::string> near_misses;  // "no reader of 'chatter'; did you mean 'Chatter' (2 readers)?"
    std::vector<MatchFinding> findings;
};

// The analysis of one topic of topics (the others give its near misses). Errors: two endpoints
// that share a partition yet will not match. Warnings: an endpoint that matches nobody while its
// topic has endpoints of the other side, or a topic side without counterparts while a near-miss
// name has some. Info: pairs apart by partition while each side has other partners, and
// undecided pairs.
TopicAnalysis analyse_topic(const TopicMap &topics, TopicMap::const_iterator topic);

const char *severity_name(Severity severity);
