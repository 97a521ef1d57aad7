// The record of one remote data writer, filled from its discovery sample, its description and
// its statistics; validation sets its warning flags and status message.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <norvadds/dds.h>

#include "bounded_text.h"
#include "endpoint_facts.h"
#include "entity_info.h"
#include "statistics_history.h"

class DataWriterInfo : public EntityInfo {
public:
    DataWriterInfo(const DDS_EntityKey_t *key, bool alive);
    ~DataWriterInfo();
    DataWriterInfo(const DataWriterInfo &) = delete;
    DataWriterInfo &operator=(const DataWriterInfo &) = delete;

    // Discovery: names, the policies discovery carries (every other policy becomes zero) and
    // the match facts.
    void update(const dds_PublicationBuiltinTopicData *data);
    // Description: names, the full QoS (deep-copied out of the sample), type hash, metastring.
    void update(const DDSMonitoring_DataWriterDescription *desc);
    void update(const DDSMonitoring_SimpleDataWriterEntityStatistics *stat);

    // "DataWriter(<key text>)"
    std::string to_string() const;

    char topic_name[ENTITY_NAME_SIZE] = {};
    char type_name[ENTITY_NAME_SIZE] = {};
    EndpointFacts discovered;  // what DDS matching depends on, from discovery only (descriptions carry no partitions)
    bool in_tree = false;  // set only by the entity tree
    bool inconsistent_topic = false;
    bool incompatible_qos = false;
    dds_DataWriterQos qos{};  // owned
    bool has_description = false;
    uint8_t typehash[DDSMonitoring_TYPE_HASH_SIZE] = {};
    std::string metastring;
    std::string ros_node;  // the ROS 2 node that lists it ("/talker"), empty when none does
    DDSMonitoring_SimpleDataWriterEntityStatistics statistics{};
    bool has_statistics = false;  // set by the first statistics sample: zeros before it are no data
    std::unique_ptr<WriterHistory> history;  // made by the first statistics sample
};
