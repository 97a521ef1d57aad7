/*
 * Carries a participant's node-list change to the writers and readers it affects, by visiting the
 * keys named before the change together with the owners computed after it.
 */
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

// The record under key, when there is one, follows the nodes' owners.
template <typename Record>
void follow_nodes(orrery_monitor *monitor, Record *record, const RosNodeOwners &owners) {
    if (record == nullptr) return;
    auto owner = owners.find(*record->get_entity_key());
    // A key no node owns gets an empty node; an unchanged node reports nothing.
    std::string node = owner != owners.end() ? owner->second : "";
    if (node == record->ros_node) return;
    record->ros_node = std::move(node);
    call_info_changed(monitor, record);
}

}  // namespace

void change_ros_nodes(orrery_monitor *monitor, DomainParticipantInfo *participant,
                      const std::function<bool()> &change) {
    // Gathered before change runs, so an endpoint dropped from the list is still revisited, and
    // cleared if no owner names it now.
    KeySet named;
    add_keys(named, participant->ros_nodes);
    if (!change()) return;
    call_info_changed(monitor, participant);
    const RosNodeOwners owners = ros_node_owners(participant->ros_nodes);
    for (const auto &owner : owners) named.insert(owner.first);
    // Each key is looked up in both registries, since the set mixes writer and reader keys.
    for (const DDS_EntityKey_t &key : named) {
        follow_nodes(monitor, monitor->writers.find(key), owners);
        follow_nodes(monitor, monitor->readers.find(key), owners);
    }
}
