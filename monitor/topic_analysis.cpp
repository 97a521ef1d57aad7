#include "topic_analysis.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

namespace {

template <typename Endpoint>
bool key_order(const Endpoint *a, const Endpoint *b) {
    return memcmp(a->get_entity_key()->value, b->get_entity_key()->value, sizeof a->get_entity_key()->value) < 0;
}

template <typename Endpoint>
std::string key_of(const Endpoint *endpoint) {
    return entity_key_text(*endpoint->get_entity_key());
}

std::string joined(const std::vector<std::string> &texts) {
    std::string text;
    for (const std::string &part : texts) text += (text.empty() ? "" : "; ") + part;
    return text;
}

std::string counted(size_t count, const char *side) {
    return std::to_string(count) + " " + side + (count == 1 ? "" : "s");
}

template <typename Endpoint>
bool has_type(const std::vector<const Endpoint *> &endpoints, const std::set<std::string> &types) {
    for (const Endpoint *endpoint : endpoints)
        if (types.count(endpoint->discovered.type) != 0) return true;
    return false;
}

bool equal_ignoring_case(const std::string &a, const std::string &b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// For a topic with endpoints of one side only: the topics of a near-miss name (equal ignoring
// case, or within two edits with a type name in common) that have the other side.
template <typename Present, typename Missing>
void find_near_misses(const TopicMap &topics, TopicMap::const_iterator topic,
                      const std::vector<const Present *> &present,
                      const std::vector<const Missing *> &(*missing_of)(const TopicEndpoints &), const char *missing_side,
                      TopicAnalysis &analysis) {
    std::set<std::string> types;
    for (const Present *endpoint : present) types.insert(endpoint->discovered.type);
    std::vector<std::string> keys;
    for (const Present *endpoint : present) keys.push_back(key_of(endpoint));
    for (auto other = topics.begin(); other != topics.end(); ++other) {
        const auto &counterparts = missing_of(other->second);
        if (other == topic || counterparts.empty() || !near_miss(topic->first, other->first)) continue;
        if (!equal_ignoring_case(topic->first, other->first) && !has_type(counterparts, types)) continue;
        std::string message = std::string("no ") + missing_side + " of '" + topic->first + "'; did you mean '" +
                              other->first + "' (" + counted(counterparts.size(), missing_side) + ")?";
        analysis.near_misses.push_back(message);
        analysis.findings.push_back({Severity::warning, message, keys});
    }
}

const std::vector<const DataWriterInfo *> &writers_of(const TopicEndpoints &topic) { return topic.writers; }
const std::vector<const DataReaderInfo *> &readers_of(const TopicEndpoints &topic) { return topic.readers; }

template <typename Endpoint>
void warn_unmatched(const std::vector<const Endpoint *> &endpoints, const std::vector<bool> &matched,
                    size_t counterparts, const char *side, const char *other_side, const std::string &topic,
                    TopicAnalysis &analysis) {
    for (size_t i = 0; i < endpoints.size(); ++i) {
        if (matched[i]) continue;
        std::string key = key_of(endpoints[i]);
        analysis.unmatched.push_back(key);
        if (counterparts == 0) continue;
        analysis.findings.push_back({Severity::warning,
                                     std::string(side) + " " + key + " of '" + topic + "' matches no " +
                                         other_side + " (the topic has " + counted(counterparts, other_side) + ")",
                                     {key}});
    }
}

// The finding a pair gives, if any: an error when it shares a partition yet will not match;
// info when partitions keep it apart while both sides have other partners, or when undecided.
void note_pair(const AnalysedPair &pair, bool writer_matched, bool reader_matched, const std::string &topic,
               TopicAnalysis &analysis) {
    std::string writer = key_of(pair.writer), reader = key_of(pair.reader);
    std::string both = "writer " + writer + " and reader " + reader + " of '" + topic + "'";
    if (pair.analysis.verdict == MatchVerdict::undecided) {
        analysis.findings.push_back({Severity::info, both + ": " + joined(pair.analysis.reasons), {writer, reader}});
    } else if (pair.analysis.verdict == MatchVerdict::will_not_match) {
        if (partitions_intersect(pair.writer->discovered.partitions, pair.reader->discovered.partitions))
            analysis.findings.push_back({Severity::error,
                                         both + " share a partition but will not match: " +
                                             joined(pair.analysis.reasons),
                                         {writer, reader}});
        else if (writer_matched && reader_matched)
            analysis.findings.push_back(
                {Severity::info, both + " are kept apart by their partitions; each has other partners", {writer, reader}});
    }
}

}  // namespace

TopicMap topics_of(const orrery_monitor &monitor) {
    TopicMap topics;
    monitor.writers.walk([&](const DataWriterInfo *writer) {
        if (writer->is_alive() && !writer->discovered.topic.empty()) topics[writer->topic_name].writers.push_back(writer);
    });
    monitor.readers.walk([&](const DataReaderInfo *reader) {
        if (reader->is_alive() && !reader->discovered.topic.empty()) topics[reader->topic_name].readers.push_back(reader);
    });
    for (auto &[name, topic] : topics) {
        std::sort(topic.writers.begin(), topic.writers.end(), key_order<DataWriterInfo>);
        std::sort(topic.readers.begin(), topic.readers.end(), key_order<DataReaderInfo>);
    }
    return topics;
}

TopicAnalysis analyse_topic(const TopicMap &topics, TopicMap::const_iterator topic) {
    const TopicEndpoints &here = topic->second;
    TopicAnalysis analysis;
    std::vector<bool> writer_matched(here.writers.size()), reader_matched(here.readers.size());
    for (size_t w = 0; w < here.writers.size(); ++w) {
        for (size_t r = 0; r < here.readers.size(); ++r) {
            PairAnalysis pair = analyse_pair(here.writers[w]->discovered, here.readers[r]->discovered);
            // An undecided pair may match: neither side counts as matching nobody.
            if (pair.verdict != MatchVerdict::will_not_match) writer_matched[w] = reader_matched[r] = true;
            if (pair.verdict == MatchVerdict::matches) ++analysis.matched_pairs;
            analysis.pairs.push_back({here.writers[w], here.readers[r], std::move(pair)});
        }
    }
    for (size_t i = 0; i < analysis.pairs.size(); ++i)
        note_pair(analysis.pairs[i], writer_matched[i / here.readers.size()], reader_matched[i % here.readers.size()],
                  topic->first, analysis);
    warn_unmatched(here.writers, writer_matched, here.readers.size(), "writer", "reader", topic->first, analysis);
    warn_unmatched(here.readers, reader_matched, here.writers.size(), "reader", "writer", topic->first, analysis);
    if (here.readers.empty())
        find_near_misses(topics, topic, here.writers, readers_of, "reader", analysis);
    if (here.writers.empty())
        find_near_misses(topics, topic, here.readers, writers_of, "writer", analysis);
    return analysis;
}

const char *severity_name(Severity severity) {
    switch (severity) {
    case Severity::info: return "info";
    case Severity::warning: return "warning";
    case Severity::error: return "error";
    }
    return "error";
}
