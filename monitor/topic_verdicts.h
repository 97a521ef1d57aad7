// The match analysis kept per topic for a live view: which topics changed since they were last
// analysed, each topic's counts, and which writers and readers are in a pair that DDS refuses
// although the two share a partition (the analysis's errors). A change re-analyses only its
// topic, and only when the view asks, within a deadline, so that a burst of discovery costs one
// analysis per topic rather than one per sample. When a topic appears, goes, or gains or loses
// a side, the others are analysed again too: their near misses may have changed.
// GTK-free; the caller holds the monitor's lock.
#pragma once

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "orrery_monitor.h"
#include "topic_analysis.h"

// One topic's counts as DDS matches it.
struct TopicSummary {
    size_t writers = 0, readers = 0, pairs = 0, matched_pairs = 0, errors = 0, warnings = 0;
};

class TopicVerdicts {
public:
    // A writer or reader of the topic came, changed or left.
    void mark_stale(const std::string &topic_name);
    bool has_stale() const { return !stale.empty(); }

    struct Refreshed {
        std::vector<std::string> topics;            // topics analysed again
        std::vector<const EntityInfo *> endpoints;  // endpoints whose will_not_match changed
    };
    // Analyses stale topics until none is left or the deadline has passed (at least one).
    Refreshed refresh(const orrery_monitor &monitor, std::chrono::steady_clock::time_point deadline);

    // In a pair DDS refuses while the two share a partition, as of the last analysis.
    bool will_not_match(const EntityInfo *endpoint) const { return refused.count(endpoint) != 0; }
    // Null for a topic not analysed yet, or without a live writer or reader.
    const TopicSummary *summary(const std::string &topic_name) const;
    // The record is about to be deleted.
    void forget(const EntityInfo *endpoint) { refused.erase(endpoint); }

private:
    void analyse(const TopicMap &topics, const std::string &topic_name, Refreshed &out);
    void mark_others_stale(const std::string &topic_name);

    std::set<std::string> stale;
    std::map<std::string, TopicSummary> summaries;
    std::unordered_map<const EntityInfo *, std::string> refused;  // endpoint -> its topic
};
