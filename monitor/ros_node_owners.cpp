#include "ros_node_owners.h"

#include <unordered_set>

#include "listener_calls.h"

namespace {

using KeySet = std::unordered_set<DDS_EntityKey_t, EntityKeyHash, EntityKeyEqual>;

void add_keys(KeySet &keys, const RosNodes &nodes) {
    for (const RosNodeEntry &node : nodes) {
        keys.insert(node.writers.begin(), node.writers.end());
        keys.insert(node.readers.begin(), node.readers.end());
    }
}

// The record under key, when there is one, follows the nodes.
template <typename Record>
void follow_nodes(orrery_monitor *monitor, Record *record, const RosNodes &nodes) {
    if (record == nullptr) return;
    std::string node = ros_node_owning(nodes, *record->get_entity_key());
    if (node == record->ros_node) return;
    record->ros_node = std::move(node);
    call_info_changed(monitor, record);
}

}  // namespace

void change_ros_nodes(orrery_monitor *monitor, DomainParticipantInfo *participant,
                      const std::function<bool()> &change) {
    KeySet named;
    add_keys(named, participant->ros_nodes);
    if (!change()) return;
    add_keys(named, participant->ros_nodes);
    call_info_changed(monitor, participant);
    for (const DDS_EntityKey_t &key : named) {
        follow_nodes(monitor, monitor->writers.find(key), participant->ros_nodes);
        follow_nodes(monitor, monitor->readers.find(key), participant->ros_nodes);
    }
}
