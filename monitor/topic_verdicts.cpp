/*
 * Keeps each topic's summary, and the set of endpoints in refused pairs that share a partition, up
 * to date on demand. mark_stale queues a topic name, refresh drains the queue until a deadline,
 * and analyse rebuilds one topic's summary and refused endpoints from a fresh TopicMap. When a
 * topic's sides change, every other summarised topic is queued again.
 */
#include "topic_verdicts.h"

namespace {

// Which sides a topic has: a side appearing or vanishing changes the near misses of others.
bool same_sides(const TopicSummary &a, const TopicSummary &b) {
    return (a.writers != 0) == (b.writers != 0) && (a.readers != 0) == (b.readers != 0);
}

// Errors and warnings are counted from the findings; info findings are not counted.
TopicSummary summarise(const TopicEndpoints &endpoints, const TopicAnalysis &analysis) {
    TopicSummary summary;
    summary.writers = endpoints.writers.size();
    summary.readers = endpoints.readers.size();
    summary.pairs = analysis.pairs.size();
    summary.matched_pairs = analysis.matched_pairs;
    for (const MatchFinding &finding : analysis.findings) {
        if (finding.severity == Severity::error) ++summary.errors;
        if (finding.severity == Severity::warning) ++summary.warnings;
    }
    return summary;
}

// Only pair_refused findings count; the set keeps an endpoint in several refused pairs once.
std::set<const EntityInfo *> refused_endpoints(const TopicAnalysis &analysis) {
    std::set<const EntityInfo *> endpoints;
    for (const MatchFinding &finding : analysis.findings) {
        if (finding.kind != FindingKind::pair_refused) continue;
        endpoints.insert(analysis.pairs[finding.index].writer);
        endpoints.insert(analysis.pairs[finding.index].reader);
    }
    return endpoints;
}

}  // namespace

void TopicVerdicts::mark_stale(const std::string &topic_name) { stale.insert(topic_name); }

const TopicSummary *TopicVerdicts::summary(const std::string &topic_name) const {
    auto found = summaries.find(topic_name);
    return found != summaries.end() ? &found->second : nullptr;
}

TopicVerdicts::Refreshed TopicVerdicts::refresh(const orrery_monitor &monitor,
                                                std::chrono::steady_clock::time_point deadline) {
    Refreshed out;
    // Returns without building a TopicMap when nothing is stale.
    if (stale.empty()) return out;
    // One TopicMap is built per refresh and shared by every topic analysed in it.
    const TopicMap topics = topics_of(monitor);
    // The do-while analyses at least one topic even when the deadline has already passed, and
    // takes topics in name order.
    do {
        std::string topic_name = *stale.begin();
        // Erased before analysing, since mark_others_stale may queue other names but skips this
        // one.
        stale.erase(stale.begin());
        analyse(topics, topic_name, out);
    } while (!stale.empty() && std::chrono::steady_clock::now() < deadline);
    return out;
}

// The topic's summary and errors anew; a topic without live endpoints loses both.
void TopicVerdicts::analyse(const TopicMap &topics, const std::string &topic_name, Refreshed &out) {
    auto topic = topics.find(topic_name);
    TopicSummary summary;
    std::set<const EntityInfo *> now_refused;
    if (topic != topics.end()) {
        TopicAnalysis analysis = analyse_topic(topics, topic);
        summary = summarise(topic->second, analysis);
        now_refused = refused_endpoints(analysis);
    }

    auto known = summaries.find(topic_name);
    // An unknown topic counts as changed only if it now exists. A known topic is compared by
    // sides, and one that vanished compares against an all-zero summary.
    bool sides_changed = known == summaries.end() ? topic != topics.end() : !same_sides(known->second, summary);
    if (topic != topics.end())
        summaries[topic_name] = summary;
    else if (known != summaries.end())
        summaries.erase(known);
    if (sides_changed) mark_others_stale(topic_name);

    // Endpoints of this topic that are no longer refused are dropped and reported; the loop below
    // adds the newly refused ones.
    for (auto entry = refused.begin(); entry != refused.end();) {
        if (entry->second == topic_name && now_refused.count(entry->first) == 0) {
            out.endpoints.push_back(entry->first);
            entry = refused.erase(entry);
        } else {
            ++entry;
        }
    }
    for (const EntityInfo *endpoint : now_refused)
        if (refused.emplace(endpoint, topic_name).second) out.endpoints.push_back(endpoint);
    // Every analysed topic is reported, whether or not anything changed.
    out.topics.push_back(topic_name);
}

void TopicVerdicts::mark_others_stale(const std::string &topic_name) {
    // Only topics that have a summary are queued again.
    for (const auto &named : summaries)
        if (named.first != topic_name) stale.insert(named.first);
}
