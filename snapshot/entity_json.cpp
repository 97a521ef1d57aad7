/*
 * Builds the JSON of one participant, writer or reader from its record. Writers and readers share
 * one template, so both carry the same fields in the same order. ordered_json keeps insertion
 * order, so the order of the assignments below is the order of the keys in the output: key and
 * names first, then state, QoS and the optional parts.
 */
#include "entity_json.h"

#include <cstdio>
#include <string>

#include "findings_json.h"
#include "qos_json.h"
#include "ros_json.h"
#include "statistics_json.h"

using json = nlohmann::ordered_json;

namespace {

const char *qos_source(bool described) { return described ? "description" : "discovery"; }

std::string type_hash_text(const uint8_t (&typehash)[DDSMonitoring_TYPE_HASH_SIZE]) {
    char text[2 * DDSMonitoring_TYPE_HASH_SIZE + 1];
    // Each byte becomes two lowercase hex digits. The size of 3 lets snprintf write its
    // terminating zero, which the next byte then overwrites, so one zero is left after the last
    // byte.
    for (size_t i = 0; i < DDSMonitoring_TYPE_HASH_SIZE; ++i) snprintf(text + 2 * i, 3, "%02x", typehash[i]);
    return text;
}

template <typename Endpoint>
json endpoint_json(const Endpoint &endpoint) {
    json entity = {{"key", entity_key_text(*endpoint.get_entity_key())},
                   {"topic", endpoint.topic_name},
                   {"type", endpoint.type_name}};
    json ros_name = ros_name_json(endpoint.topic_name, endpoint.type_name);
    // A name that does not follow ROS 2 naming for topic or type leaves the "ros_name" key out
    // entirely rather than writing null.
    if (!ros_name.is_null()) entity["ros_name"] = ros_name;
    if (!endpoint.ros_node.empty()) entity["ros_node"] = endpoint.ros_node;
    // update appends these keys after the optional ROS ones, so "alive" and the rest follow any
    // ROS fields, and the partitions are written as the match info holds them.
    entity.update(json{{"alive", endpoint.is_alive()},
                   {"incompatible_qos", endpoint.incompatible_qos},
                   {"inconsistent_topic", endpoint.inconsistent_topic},
                   {"qos_from", qos_source(endpoint.has_description)},
                   {"qos", qos_json(endpoint.qos, endpoint.has_description)},
                   {"partitions", endpoint.discovered.match.partitions}});
    if (endpoint.discovered.match.partitions_omitted > 0)
        entity["partitions_omitted"] = endpoint.discovered.match.partitions_omitted;
    if (!endpoint.discovered.ros_type_hash.empty()) entity["ros_type_hash"] = endpoint.discovered.ros_type_hash;
    if (endpoint.has_description) {
        entity["type_hash"] = type_hash_text(endpoint.typehash);
        entity["metastring"] = endpoint.metastring;
    }
    if (endpoint.has_statistics) entity["statistics"] = statistics_json(endpoint.statistics);
    entity["findings"] = findings_json(endpoint);
    return entity;
}

}  // namespace

json entity_json(const DomainParticipantInfo &participant) {
    json entity = {{"key", entity_key_text(*participant.get_entity_key())},
                   {"name", participant.name},
                   {"entity_name", participant.entity_name},
                   {"alive", participant.is_alive()},
                   {"qos_from", qos_source(participant.has_description)},
                   {"qos", qos_json(participant.qos, participant.has_description)}};
    if (!participant.ros_enclave.empty()) entity["ros_enclave"] = participant.ros_enclave;
    if (participant.has_description) entity["name_suffix"] = participant.name_suffix;
    if (participant.has_statistics) entity["statistics"] = statistics_json(participant.statistics);
    return entity;
}

json entity_json(const DataWriterInfo &writer) { return endpoint_json(writer); }

json entity_json(const DataReaderInfo &reader) { return endpoint_json(reader); }
