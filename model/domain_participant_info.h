// The record of one remote domain participant, filled from its discovery sample, its
// description and its statistics.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <norvadds/dds.h>

#include "entity_info.h"
#include "ros_nodes.h"
#include "statistics_history.h"
#include "user_data_items.h"

class DomainParticipantInfo : public EntityInfo {
public:
    DomainParticipantInfo(const DDS_EntityKey_t *key, bool alive);
    ~DomainParticipantInfo();
    DomainParticipantInfo(const DomainParticipantInfo &) = delete;
    DomainParticipantInfo &operator=(const DomainParticipantInfo &) = delete;

    // Discovery: the QoS becomes the sample's user data only; entity name, display name, ROS 2
    // enclave and host address follow.
    void update(const dds_ParticipantBuiltinTopicData *data);
    // Description: the full QoS (deep-copied out of the sample), the name suffix, and the display
    // name and ROS 2 enclave from the QoS's user data.
    void update(const DDSMonitoring_DomainParticipantDescription *desc);
    void update(const DDSMonitoring_SimpleDomainParticipantEntityStatistics *stat);

    // The participant's ROS 2 node list, replaced by each list it publishes (the nodes it leaves
    // out are kept, not alive since now); the display name follows (a participant without a name
    // of its own is named after its nodes).
    void set_ros_nodes(RosNodes listed, Clock::time_point now);
    // Forgets the nodes not alive since before cutoff; whether any went.
    bool forget_nodes_left_before(Clock::time_point cutoff);

    // "DomainParticipant(<key text>)"
    std::string to_string() const;

    bool in_tree = false;                 // set only by the entity tree
    std::string name;                     // display name
    dds_DomainParticipantQos qos{};       // owned
    bool has_description = false;
    DDSMonitoring_SimpleDomainParticipantEntityStatistics statistics{};
    bool has_statistics = false;  // set by the first statistics sample: zeros before it are no data
    std::unique_ptr<ParticipantHistory> history;  // made by the first statistics sample
    char host_address[dds_HOST_LABEL_MAX] = {};  // host label, else dotted decimal of key bytes 0-3
    std::string entity_name;              // the name the participant announced, bounded
    uint32_t name_suffix = 0;
    RosNodes ros_nodes;                   // empty for a participant that is not ROS 2's
    std::string ros_enclave;              // a ROS 2 participant's "enclave=" item; empty without one

private:
    void read_user_data_items();
    void compose_name();

    bool has_own_name_ = false;  // the user data has a "name=" or "namespace=" item
    std::string own_name_;       // "<namespace><name>" from those items
};
