#include "snapshot_document.h"

#include <cstdio>
#include <ctime>
#include <map>

#include "entity_json.h"
#include "findings_json.h"

using json = nlohmann::ordered_json;

namespace {

// A participant's entry with its writers and readers, each list by key.
struct ParticipantEntry {
    json participant;
    std::map<std::string, json> writers, readers;
};
// Host -> participant key -> entry.
using HostMap = std::map<std::string, std::map<std::string, ParticipantEntry>>;

std::string utc_text(std::chrono::system_clock::time_point time) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Where the endpoints of a participant go. One that discovery has not reported (yet) gets an
// entry of its key alone, under the host its key's first four bytes name.
ParticipantEntry &entry_of(HostMap &hosts, std::map<std::string, std::string> &host_of,
                           const DDS_EntityKey_t &endpoint_key) {
    DDS_EntityKey_t key = participant_key_of(&endpoint_key);
    std::string key_text = entity_key_text(key);
    auto known = host_of.find(key_text);
    if (known != host_of.end()) return hosts[known->second][key_text];
    char host[16];
    snprintf(host, sizeof host, "%d.%d.%d.%d", key.value[0], key.value[1], key.value[2], key.value[3]);
    host_of[key_text] = host;
    ParticipantEntry &entry = hosts[host][key_text];
    entry.participant = {{"key", key_text}, {"discovered", false}};
    return entry;
}

// The entry's JSON is moved out, not copied: a large domain's document is tens of megabytes.
json participant_json(ParticipantEntry &&entry) {
    json participant = std::move(entry.participant);
    json &writers = participant["writers"] = json::array();
    for (auto &writer : entry.writers) writers.push_back(std::move(writer.second));
    json &readers = participant["readers"] = json::array();
    for (auto &reader : entry.readers) readers.push_back(std::move(reader.second));
    return participant;
}

json hosts_json(const orrery_monitor &monitor) {
    HostMap hosts;
    std::map<std::string, std::string> host_of;  // participant key -> host
    monitor.participants.walk([&](const DomainParticipantInfo *participant) {
        std::string key = entity_key_text(*participant->get_entity_key());
        host_of[key] = participant->host_address;
        hosts[participant->host_address][key].participant = entity_json(*participant);
    });
    monitor.writers.walk([&](const DataWriterInfo *writer) {
        entry_of(hosts, host_of, *writer->get_entity_key()).writers[entity_key_text(*writer->get_entity_key())] =
            entity_json(*writer);
    });
    monitor.readers.walk([&](const DataReaderInfo *reader) {
        entry_of(hosts, host_of, *reader->get_entity_key()).readers[entity_key_text(*reader->get_entity_key())] =
            entity_json(*reader);
    });
    json list = json::array();
    for (auto &[address, participants] : hosts) {
        json host = {{"address", address}, {"participants", json::array()}};
        for (auto &participant : participants)
            host["participants"].push_back(participant_json(std::move(participant.second)));
        list.push_back(std::move(host));
    }
    return list;
}

}  // namespace

json snapshot_document(const orrery_monitor &monitor, int32_t domain_id, std::chrono::system_clock::time_point time) {
    return {{"version", SNAPSHOT_FORMAT_VERSION},
            {"domain_id", domain_id},
            {"time", utc_text(time)},
            {"findings", findings_summary_json(monitor)},
            {"hosts", hosts_json(monitor)}};
}

bool snapshot_has_findings(const json &document) {
    for (const json &host : document.at("hosts"))
        for (const json &participant : host.at("participants"))
            for (const char *list : {"writers", "readers"})
                for (const json &endpoint : participant.at(list))
                    if (endpoint.at("incompatible_qos") == true || endpoint.at("inconsistent_topic") == true)
                        return true;
    return false;
}

std::string snapshot_text(const json &document) {
    return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}
