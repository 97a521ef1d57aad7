/*
 * Groups the monitor's live writers and readers that discovery knows, by topic name, and turns one
 * topic's endpoints into a TopicAnalysis. topics_of or topic_endpoints gather the endpoints and
 * sort them by key. analyse_topic then crosses every writer with every reader through
 * analyse_pair, marks which endpoints have a possible partner, and records each finding as a
 * compact severity, kind and index into the pairs, unmatched or near_misses vectors.
 * finding_message and finding_endpoints later follow that index, so they need the same
 * TopicAnalysis and topic iterator that produced the finding.
 */
#include "topic_analysis.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

// Orders endpoints by the raw bytes of their entity keys, which memcmp compares as unsigned bytes,
// so sorted lists do not depend on the order in which the registries were walked.
template <typename Endpoint>
bool key_order(const Endpoint *a, const Endpoint *b) {
    return memcmp(a->get_entity_key()->value, b->get_entity_key()->value, sizeof a->get_entity_key()->value) < 0;
}

// Alive and known from discovery: what the analysis reads.
template <typename Endpoint>
bool analysable(const Endpoint *endpoint) {
    return endpoint->is_alive() && !endpoint->discovered.topic.empty();
}

// Key order makes the writer-by-reader pair layout, and with it every stored finding index, the
// same for equal inputs.
void sort_by_key(TopicEndpoints &topic) {
    std::sort(topic.writers.begin(), topic.writers.end(), key_order<DataWriterInfo>);
    std::sort(topic.readers.begin(), topic.readers.end(), key_order<DataReaderInfo>);
}

// The text form of an endpoint's entity key, used in every message and endpoint list built below.
std::string key_of(const EntityInfo *endpoint) { return entity_key_text(*endpoint->get_entity_key()); }

std::string joined(const std::vector<std::string> &texts) {
    std::string text;
    // A separator is added only once text is non-empty, so {"a", "b"} gives "a; b" and an empty
    // list gives "".
    for (const std::string &part : texts) text += (text.empty() ? "" : "; ") + part;
    return text;
}

std::string counted(size_t count, const char *side) {
    // Pluralises by count: 1 gives "1 reader", while 0 or 3 give "0 readers" and "3 readers".
    return std::to_string(count) + " " + side + (count == 1 ? "" : "s");
}

// True when any endpoint's discovered type name is in types; it separates a likely misspelling
// from an unrelated topic.
template <typename Endpoint>
bool has_type(const std::vector<const Endpoint *> &endpoints, const std::set<std::string> &types) {
    for (const Endpoint *endpoint : endpoints)
        if (types.count(endpoint->discovered.type) != 0) return true;
    return false;
}

// Plain functions, so find_near_misses can take the missing side as a function pointer.
const std::vector<const DataWriterInfo *> &writers_of(const TopicEndpoints &topic) { return topic.writers; }
const std::vector<const DataReaderInfo *> &readers_of(const TopicEndpoints &topic) { return topic.readers; }

// For a topic with endpoints of one side only: the topics of a near-miss name (equal ignoring
// case, or within two edits with a type name in common) that have the other side.
template <typename Present, typename Missing>
void find_near_misses(const TopicMap &topics, TopicMap::const_iterator topic,
                      const std::vector<const Present *> &present,
                      const std::vector<const Missing *> &(*missing_of)(const TopicEndpoints &), const char *missing_side,
                      TopicAnalysis &analysis) {
    // The type names of the side that exists; a name that differs by more than case needs a
    // counterpart sharing one of them.
    std::set<std::string> types;
    for (const Present *endpoint : present) types.insert(endpoint->discovered.type);
    for (auto other = topics.begin(); other != topics.end(); ++other) {
        const auto &counterparts = missing_of(other->second);
        // Skips the topic itself, topics that also lack the missing side, and names that near_miss
        // rejects.
        if (other == topic || counterparts.empty() || !near_miss(topic->first, other->first)) continue;
        if (!equal_ignoring_case(topic->first, other->first) && !has_type(counterparts, types)) continue;
        // The finding's index is the position its message is about to take in near_misses, so the
        // finding must be pushed before the message.
        analysis.findings.push_back({Severity::warning, FindingKind::near_miss, analysis.near_misses.size()});
        analysis.near_misses.push_back(std::string("no ") + missing_side + " of '" + topic->first +
                                       "'; did you mean '" + other->first + "' (" +
                                       counted(counterparts.size(), missing_side) + ")?");
    }
}

// Records each unmatched endpoint, but raises a warning only when the other side has endpoints:
// with zero counterparts the entry goes into unmatched without a finding, so unmatched can hold
// more entries than there are unmatched findings.
template <typename Endpoint>
void note_unmatched(const std::vector<const Endpoint *> &endpoints, const std::vector<bool> &matched, bool writers,
                    size_t counterparts, TopicAnalysis &analysis) {
    for (size_t i = 0; i < endpoints.size(); ++i) {
        if (matched[i]) continue;
        if (counterparts != 0)
            analysis.findings.push_back({Severity::warning, FindingKind::unmatched, analysis.unmatched.size()});
        analysis.unmatched.push_back({endpoints[i], writers, counterparts});
    }
}

// The findings a pair gives, if any: an error when it shares a partition yet will not match;
// info when partitions keep it apart while both sides have other partners, or when undecided;
// and an error when its two sides of one type name announce different ROS 2 type hashes.
void note_pair(const TopicAnalysis &analysis, size_t index, bool writer_matched, bool reader_matched,
               std::vector<MatchFinding> &findings) {
    // The three verdict branches exclude one another. A will_not_match pair whose failures include
    // partitions yields pair_apart only when both of its endpoints matched elsewhere, and
    // otherwise no pair finding.
    const PairAnalysis &pair = analysis.pairs[index].analysis;
    if (pair.verdict == MatchVerdict::undecided)
        findings.push_back({Severity::info, FindingKind::pair_undecided, index});
    else if (pair.verdict == MatchVerdict::will_not_match && (pair.failed & CHECK_PARTITIONS) == 0)
        findings.push_back({Severity::error, FindingKind::pair_refused, index});
    else if (pair.verdict == MatchVerdict::will_not_match && writer_matched && reader_matched)
        findings.push_back({Severity::info, FindingKind::pair_apart, index});
    // The ROS 2 hash check runs whatever the verdict, so one pair can carry two findings.
    const EndpointFacts &writer = analysis.pairs[index].writer->discovered;
    const EndpointFacts &reader = analysis.pairs[index].reader->discovered;
    if (writer.type == reader.type && ros_type_hashes_differ(writer, reader))
        findings.push_back({Severity::error, FindingKind::pair_ros_types_differ, index});
}

}  // namespace

// One walk per registry through the analysable filter. operator[] creates a topic only when an
// endpoint is added to it, so every topic in the map has at least one endpoint, and std::map keeps
// the names sorted.
TopicMap topics_of(const orrery_monitor &monitor) {
    TopicMap topics;
    monitor.writers.walk([&](const DataWriterInfo *writer) {
        if (analysable(writer)) topics[writer->topic_name].writers.push_back(writer);
    });
    monitor.readers.walk([&](const DataReaderInfo *reader) {
        if (analysable(reader)) topics[reader->topic_name].readers.push_back(reader);
    });
    for (auto &named : topics) sort_by_key(named.second);
    return topics;
}

// Same filter and key sort as topics_of, restricted by strcmp to one name; a name with no
// analysable endpoint gives two empty vectors.
TopicEndpoints topic_endpoints(const orrery_monitor &monitor, const char *topic_name) {
    TopicEndpoints topic;
    monitor.writers.walk([&](const DataWriterInfo *writer) {
        if (analysable(writer) && strcmp(writer->topic_name, topic_name) == 0) topic.writers.push_back(writer);
    });
    monitor.readers.walk([&](const DataReaderInfo *reader) {
        if (analysable(reader) && strcmp(reader->topic_name, topic_name) == 0) topic.readers.push_back(reader);
    });
    sort_by_key(topic);
    return topic;
}

TopicAnalysis analyse_topic(const TopicMap &topics, TopicMap::const_iterator topic) {
    const TopicEndpoints &here = topic->second;
    TopicAnalysis analysis;
    // One pair per writer and reader combination: 3 writers and 2 readers give 6 pairs.
    analysis.pairs.reserve(here.writers.size() * here.readers.size());
    std::vector<bool> writer_matched(here.writers.size()), reader_matched(here.readers.size());
    for (size_t w = 0; w < here.writers.size(); ++w) {
        for (size_t r = 0; r < here.readers.size(); ++r) {
            PairAnalysis pair = analyse_pair(here.writers[w]->discovered, here.readers[r]->discovered);
            // An undecided pair may match: neither side counts as matching nobody.
            if (pair.verdict != MatchVerdict::will_not_match) writer_matched[w] = reader_matched[r] = true;
            // Only a matches verdict counts here, while an undecided pair still marks both of its
            // endpoints as matched.
            if (pair.verdict == MatchVerdict::matches) ++analysis.matched_pairs;
            analysis.pairs.push_back({here.writers[w], here.readers[r], pair});
        }
    }
    // Pairs are laid out writer by writer, so pair i belongs to writer i / readers and reader i %
    // readers; with 2 readers, pair 5 is writer 2 with reader 1. The loop runs only when both
    // sides are non-empty, so the divisor is never zero.
    for (size_t i = 0; i < analysis.pairs.size(); ++i)
        note_pair(analysis, i, writer_matched[i / here.readers.size()], reader_matched[i % here.readers.size()],
                  analysis.findings);
    // Runs after every pair, so the matched flags are final; the other side's size decides whether
    // a warning is raised.
    note_unmatched(here.writers, writer_matched, true, here.readers.size(), analysis);
    note_unmatched(here.readers, reader_matched, false, here.writers.size(), analysis);
    // Near misses are sought only for a topic that lacks one side entirely.
    if (here.readers.empty()) find_near_misses(topics, topic, here.writers, readers_of, "reader", analysis);
    if (here.writers.empty()) find_near_misses(topics, topic, here.readers, writers_of, "writer", analysis);
    return analysis;
}

std::string finding_message(TopicMap::const_iterator topic, const TopicAnalysis &analysis,
                            const MatchFinding &finding) {
    // Near-miss text is composed during analysis; every other kind is worded here from its stored
    // index.
    if (finding.kind == FindingKind::near_miss) return analysis.near_misses[finding.index];
    const std::string of_topic = " of '" + topic->first + "'";
    if (finding.kind == FindingKind::unmatched) {
        const UnmatchedEndpoint &unmatched = analysis.unmatched[finding.index];
        // For example, an unmatched writer on a topic with 1 reader reads "writer <key> of
        // '<topic>' matches no reader (the topic has 1 reader)".
        const char *other_side = unmatched.writer ? "reader" : "writer";
        return std::string(unmatched.writer ? "writer " : "reader ") + key_of(unmatched.endpoint) + of_topic +
               " matches no " + other_side + " (the topic has " + counted(unmatched.counterparts, other_side) + ")";
    }
    const AnalysedPair &pair = analysis.pairs[finding.index];
    const std::string both = "writer " + key_of(pair.writer) + " and reader " + key_of(pair.reader) + of_topic;
    if (finding.kind == FindingKind::pair_ros_types_differ)
        return both + " announce different ROS 2 type hashes: writer " + pair.writer->discovered.ros_type_hash +
               ", reader " + pair.reader->discovered.ros_type_hash;
    // Match reasons are recomputed from the pair's analysis; the default branch below words
    // pair_undecided.
    const std::string reasons = joined(match_reasons(pair.writer->discovered, pair.reader->discovered, pair.analysis));
    switch (finding.kind) {
    case FindingKind::pair_refused: return both + " share a partition but will not match: " + reasons;
    case FindingKind::pair_apart: return both + " are kept apart by their partitions; each has other partners";
    default: return both + ": " + reasons;
    }
}

// A near miss concerns the whole topic, so it lists every writer key and then every reader key;
// other kinds list the one or two endpoints their index points at.
std::vector<std::string> finding_endpoints(TopicMap::const_iterator topic, const TopicAnalysis &analysis,
                                           const MatchFinding &finding) {
    std::vector<std::string> keys;
    if (finding.kind == FindingKind::near_miss) {
        for (const DataWriterInfo *writer : topic->second.writers) keys.push_back(key_of(writer));
        for (const DataReaderInfo *reader : topic->second.readers) keys.push_back(key_of(reader));
    } else if (finding.kind == FindingKind::unmatched) {
        keys.push_back(key_of(analysis.unmatched[finding.index].endpoint));
    } else {
        keys.push_back(key_of(analysis.pairs[finding.index].writer));
        keys.push_back(key_of(analysis.pairs[finding.index].reader));
    }
    return keys;
}

const char *severity_name(Severity severity) {
    switch (severity) {
    case Severity::info: return "info";
    case Severity::warning: return "warning";
    case Severity::error: return "error";
    }
    // Reached only for a value outside the three enumerators.
    return "error";
}
