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

enum class FindingKind {
    pair_refused,           // error: a pair that shares a partition yet will not match
    pair_ros_types_differ,  // error: a pair of one type name whose ROS 2 type hashes differ
    pair_apart,             // info: a pair kept apart by partitions, each side with other partners
    pair_undecided,         // info
    unmatched,              // warning: an endpoint that matches nobody while the other side exists
    near_miss,              // warning: a side without counterparts while a near-miss name has some
};

// One thing the analysis found, kept compact: its words are made when shown (finding_message).
struct MatchFinding {
    Severity severity;
    FindingKind kind;
    size_t index;  // pair_*: in TopicAnalysis::pairs; unmatched: in unmatched; near_miss: in near_misses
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
// The same of one topic name.
TopicEndpoints topic_endpoints(const orrery_monitor &monitor, const char *topic_name);

// An endpoint that matches nobody, and how many endpoints the other side of its topic has.
struct UnmatchedEndpoint {
    const EntityInfo *endpoint;
    bool writer;
    size_t counterparts;
};

struct TopicAnalysis {
    std::vector<AnalysedPair> pairs;  // writers by readers, in key order
    size_t matched_pairs = 0;
    std::vector<UnmatchedEndpoint> unmatched;
    std::vector<std::string> near_misses;  // "no reader of 'chatter'; did you mean 'Chatter' (2 readers)?"
    std::vector<MatchFinding> findings;
};

// The analysis of one topic of topics (the others give its near misses). Errors: two endpoints
// that share a partition yet will not match, and a writer and a reader of one type name whose
// ROS 2 type hashes differ (DDS matches them; their data does not fit). Warnings: an endpoint
// that matches nobody while its topic has endpoints of the other side, or a topic side without
// counterparts while a near-miss name has some. Info: pairs apart by partition while each side
// has other partners, and undecided pairs.
TopicAnalysis analyse_topic(const TopicMap &topics, TopicMap::const_iterator topic);

// A finding of the analysis of topic in words, and the keys of the endpoints it is about.
std::string finding_message(TopicMap::const_iterator topic, const TopicAnalysis &analysis,
                            const MatchFinding &finding);
std::vector<std::string> finding_endpoints(TopicMap::const_iterator topic, const TopicAnalysis &analysis,
                                           const MatchFinding &finding);

const char *severity_name(Severity severity);
