// The handler of ROS 2's node lists ("ros_discovery_info"): each sample replaces its
// participant's nodes (those it leaves out stay, not alive, until the retention sweep), and each
// writer and reader the old or the new list names learns which node owns it now.
#include "data_handlers.h"
#include "discovery_take.h"
#include "orrery_log.h"
#include "orrery_logger.h"
#include "ros_node_owners.h"

namespace {

#define ROS_LOG(level, ...) ORRERY_LOG_WRITE(ORRERY_LOG.load(), level, __VA_ARGS__)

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
    change_ros_nodes(monitor, participant, [&] {
        participant->set_ros_nodes(ros_nodes_of(info, participant_key), EntityInfo::Clock::now());
        return true;
    });
}

}  // namespace

void ros_discovery_dr_on_data_available(const dds_DataReader *reader) {
    handle_discovery(reader, false, [](orrery_monitor *monitor, const DDS_EntityKey_t &key, const void *data) {
        if (data != nullptr)
            handle_node_list(monitor, participant_key_of(&key), *static_cast<const dds_SerializedSample *>(data));
    });
}
