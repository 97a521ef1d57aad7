// The handler of ROS 2's node lists ("ros_discovery_info"): each sample replaces its
// participant's nodes, and each writer and reader the old or the new list names learns which
// node owns it now.
#include <unordered_set>

#include "data_handlers.h"
#include "discovery_take.h"
#include "listener_calls.h"
#include "orrery_log.h"
#include "orrery_logger.h"

namespace {

#define ROS_LOG(level, ...) ORRERY_LOG_WRITE(ORRERY_LOG.load(), level, __VA_ARGS__)

using KeySet = std::unordered_set<DDS_EntityKey_t, EntityKeyHash, EntityKeyEqual>;

void add_keys(KeySet &keys, const RosNodes &nodes) {
    for (const RosNodeEntry &node : nodes) {
        keys.insert(node.writers.begin(), node.writers.end());
        keys.insert(node.readers.begin(), node.readers.end());
    }
}

// The record under key, when there is one, follows the new list; the listener hears of a change.
template <typename Record>
void follow_node_list(orrery_monitor *monitor, Record *record, const RosNodes &nodes) {
    if (record == nullptr) return;
    std::string node = ros_node_owning(nodes, *record->get_entity_key());
    if (node == record->ros_node) return;
    record->ros_node = std::move(node);
    call_info_changed(monitor, record);
}

// A list may come before the participant's discovery sample: the participant's record is made
// then, as a writer's would make it.
DomainParticipantInfo *find_or_create_participant(orrery_monitor *monitor, const DDS_EntityKey_t &key) {
    DomainParticipantInfo *participant = monitor->participants.find(key);
    if (participant == nullptr) {
        participant = new DomainParticipantInfo(&key, true);
        monitor->participants.insert(participant);
    }
    return participant;
}

void handle_node_list(orrery_monitor *monitor, const DDS_EntityKey_t &participant_key,
                      const dds_SerializedSample &sample) {
    ParticipantEntitiesInfo info;
    std::string error;
    if (!decode_participant_entities_info(sample.data, sample.length, &info, &error)) {
        ROS_LOG(ORRERY_LOG_WARN, "Monitor ROS 2 node list of %s ignored: %s",
                entity_key_text(participant_key).c_str(), error.c_str());
        return;
    }
    DomainParticipantInfo *participant = find_or_create_participant(monitor, participant_key);
    KeySet named;
    add_keys(named, participant->ros_nodes);
    participant->set_ros_nodes(ros_nodes_of(info, participant_key));
    add_keys(named, participant->ros_nodes);
    call_info_changed(monitor, participant);
    for (const DDS_EntityKey_t &key : named) {
        follow_node_list(monitor, monitor->writers.find(key), participant->ros_nodes);
        follow_node_list(monitor, monitor->readers.find(key), participant->ros_nodes);
    }
}

}  // namespace

void ros_discovery_dr_on_data_available(const dds_DataReader *reader) {
    handle_discovery(reader, false, [](orrery_monitor *monitor, const DDS_EntityKey_t &key, const void *data) {
        if (data != nullptr)
            handle_node_list(monitor, participant_key_of(&key), *static_cast<const dds_SerializedSample *>(data));
    });
}
