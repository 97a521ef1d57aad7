#include "snapshot_document.h"

#include <cstdio>
#include <ctime>
#include <iterator>
#include <map>

#include <nlohmann/json.hpp>

#include "entity_json.h"
#include "ros_json.h"
#include "findings_json.h"
#include "topics_json.h"

using json = nlohmann::ordered_json;

namespace {

// Pieces are handed to the sink in blocks of about this size.
const size_t BLOCK_SIZE = 64 * 1024;

// The records of one participant, each list by key. The participant is null when discovery has
// not reported it: its entry then holds its key alone.
struct ParticipantGroup {
    const DomainParticipantInfo *participant = nullptr;
    std::map<std::string, const DataWriterInfo *> writers;
    std::map<std::string, const DataReaderInfo *> readers;
};
// Host -> participant key -> its records.
using HostMap = std::map<std::string, std::map<std::string, ParticipantGroup>>;

// Collects the text and hands it to the sink block by block.
class BlockWriter {
public:
    explicit BlockWriter(const SnapshotSink &sink) : sink_(sink) {}
    bool append(const std::string &text) {
        block_ += text;
        return block_.size() < BLOCK_SIZE || flush();
    }
    bool flush() {
        bool written = block_.empty() || sink_(block_);
        block_.clear();
        return written;
    }

private:
    const SnapshotSink &sink_;
    std::string block_;
};

std::string utc_text(std::chrono::system_clock::time_point time) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// value as indented text whose lines after the first start at the given indentation, to sit in
// a document at that depth. Texts in JSON hold no raw line ends, so every line end is one of the
// layout's.
std::string indented_text(const json &value, size_t indentation) {
    std::string text = value.dump(2, ' ', false, json::error_handler_t::replace);
    std::string margin = "\n" + std::string(indentation, ' ');
    std::string result;
    result.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        if (c == '\n')
            result += margin;
        else
            result += c;
    }
    return result;
}

// Where the records of a writer or reader go. One whose participant discovery has not reported
// (yet) goes under the host its key's first four bytes name.
ParticipantGroup &group_of(HostMap &hosts, std::map<std::string, std::string> &host_of,
                           const DDS_EntityKey_t &endpoint_key) {
    DDS_EntityKey_t key = participant_key_of(&endpoint_key);
    std::string key_text = entity_key_text(key);
    auto known = host_of.find(key_text);
    if (known != host_of.end()) return hosts[known->second][key_text];
    char host[16];
    snprintf(host, sizeof host, "%d.%d.%d.%d", key.value[0], key.value[1], key.value[2], key.value[3]);
    host_of[key_text] = host;
    return hosts[host][key_text];
}

HostMap group_records(const orrery_monitor &monitor) {
    HostMap hosts;
    std::map<std::string, std::string> host_of;  // participant key -> host
    monitor.participants.walk([&](const DomainParticipantInfo *participant) {
        std::string key = entity_key_text(*participant->get_entity_key());
        host_of[key] = participant->host_address;
        hosts[participant->host_address][key].participant = participant;
    });
    monitor.writers.walk([&](const DataWriterInfo *writer) {
        group_of(hosts, host_of, *writer->get_entity_key()).writers[entity_key_text(*writer->get_entity_key())] = writer;
    });
    monitor.readers.walk([&](const DataReaderInfo *reader) {
        group_of(hosts, host_of, *reader->get_entity_key()).readers[entity_key_text(*reader->get_entity_key())] = reader;
    });
    return hosts;
}

json participant_json(const orrery_monitor &monitor, const std::string &key, const ParticipantGroup &group) {
    json participant = group.participant != nullptr ? entity_json(*group.participant)
                                                    : json{{"key", key}, {"discovered", false}};
    if (group.participant != nullptr && !group.participant->ros_nodes.empty())
        participant["ros_nodes"] = ros_nodes_json(monitor, *group.participant);
    json &writers = participant["writers"] = json::array();
    for (const auto &writer : group.writers) writers.push_back(entity_json(*writer.second));
    json &readers = participant["readers"] = json::array();
    for (const auto &reader : group.readers) readers.push_back(entity_json(*reader.second));
    return participant;
}

// The "hosts" list, at the document's second level of indentation.
bool write_hosts(BlockWriter &out, const orrery_monitor &monitor, const HostMap &hosts) {
    if (hosts.empty()) return out.append("  \"hosts\": []\n");
    bool written = out.append("  \"hosts\": [\n");
    for (auto host = hosts.begin(); written && host != hosts.end(); ++host) {
        written = out.append("    {\n      \"address\": " + indented_text(host->first, 6) + ",\n      \"participants\": [\n");
        for (auto group = host->second.begin(); written && group != host->second.end(); ++group) {
            bool last = std::next(group) == host->second.end();
            written = out.append("        " + indented_text(participant_json(monitor, group->first, group->second), 8) +
                                 (last ? "\n" : ",\n"));
        }
        written = written && out.append(std::next(host) == hosts.end() ? "      ]\n    }\n" : "      ]\n    },\n");
    }
    return written && out.append("  ]\n");
}

// The findings of the match analysis of every topic; the pairs are dropped as each topic is done.
MatchFindingsJson match_findings(const TopicMap &topics) {
    MatchFindingsJson findings;
    for (auto topic = topics.begin(); topic != topics.end(); ++topic) findings.add(topic, analyse_topic(topics, topic));
    return findings;
}

// The "topics" list, one topic's analysis at a time.
bool write_topics(BlockWriter &out, const TopicMap &topics) {
    if (topics.empty()) return out.append("  \"topics\": [],\n");
    bool written = out.append("  \"topics\": [\n");
    for (auto topic = topics.begin(); written && topic != topics.end(); ++topic) {
        written = out.append("    " + topic_text(topic, analyse_topic(topics, topic), 4) +
                             (std::next(topic) == topics.end() ? "\n" : ",\n"));
    }
    return written && out.append("  ],\n");
}

}  // namespace

bool snapshot_stream(const orrery_monitor &monitor, int32_t domain_id, std::chrono::system_clock::time_point time,
                     const SnapshotSink &sink, const SnapshotRecording *recording, SnapshotSeverities *found) {
    BlockWriter out(sink);
    std::string recording_text =
        recording != nullptr ? "  \"recording\": " + indented_text(recording_json(*recording), 2) + ",\n" : "";
    const TopicMap topics = topics_of(monitor);
    const MatchFindingsJson matching = match_findings(topics);
    if (found != nullptr) *found = {matching.has(Severity::error), matching.has(Severity::warning)};
    json findings = findings_summary_json(monitor);
    findings["matching"] = matching.list();
    bool written = out.append("{\n  \"version\": " + std::to_string(SNAPSHOT_FORMAT_VERSION) +
                              ",\n  \"domain_id\": " + std::to_string(domain_id) + ",\n  \"time\": \"" +
                              utc_text(time) + "\",\n" + recording_text + "  \"findings\": " +
                              indented_text(findings, 2) + ",\n");
    written = written && write_topics(out, topics) && write_hosts(out, monitor, group_records(monitor)) && out.append("}\n");
    return written && out.flush();
}

bool snapshot_has_findings(const orrery_monitor &monitor) {
    bool found = false;
    auto flagged = [&](const auto *endpoint) {
        found = found || endpoint->incompatible_qos || endpoint->inconsistent_topic;
    };
    monitor.writers.walk(flagged);
    monitor.readers.walk(flagged);
    return found;
}
