/*
 * Turns a participant's decoded node list into entries keyed the monitor's way. A new list is
 * merged with the previous one, so nodes that left are kept as not alive. The entries then answer
 * which node owns an endpoint key, one key at a time or as a map.
 */
#include "ros_nodes.h"

#include <algorithm>

namespace {

// A GUID's first 12 bytes are its prefix, the rest its entity id.
const size_t PREFIX_SIZE = 12;

DDS_EntityKey_t key_of(const RosGid &gid, const RosGid &list_participant, const DDS_EntityKey_t &participant_key) {
    DDS_EntityKey_t key;
    std::copy(gid.begin(), gid.end(), key.value);
    // Only a Gid whose prefix equals the list's participant Gid is rewritten: it takes the
    // participant key's prefix and keeps its own entity id.
    if (std::equal(gid.begin(), gid.begin() + PREFIX_SIZE, list_participant.begin()))
        std::copy(participant_key.value, participant_key.value + PREFIX_SIZE, key.value);
    return key;
}

std::vector<DDS_EntityKey_t> keys_of(const std::vector<RosGid> &gids, const RosGid &list_participant,
                                     const DDS_EntityKey_t &participant_key) {
    std::vector<DDS_EntityKey_t> keys;
    keys.reserve(gids.size());
    for (const RosGid &gid : gids) keys.push_back(key_of(gid, list_participant, participant_key));
    return keys;
}

bool holds(const std::vector<DDS_EntityKey_t> &keys, const DDS_EntityKey_t &key) {
    return std::any_of(keys.begin(), keys.end(),
                       [&](const DDS_EntityKey_t &listed) { return EntityKeyEqual()(listed, key); });
}

}  // namespace

std::string ros_node_full_name(const std::string &name_space, const std::string &name) {
    std::string full = name_space;
    while (!full.empty() && full.back() == '/') full.pop_back();
    return full + "/" + name;
}

RosNodes ros_nodes_of(const ParticipantEntitiesInfo &info, const DDS_EntityKey_t &participant_key) {
    RosNodes nodes;
    nodes.reserve(info.nodes.size());
    for (const RosNode &node : info.nodes)
        nodes.push_back({ros_node_full_name(node.name_space, node.name),
                         keys_of(node.writers, info.participant, participant_key),
                         keys_of(node.readers, info.participant, participant_key)});
    return nodes;
}

RosNodes ros_nodes_after(const RosNodes &previous, RosNodes listed, std::chrono::steady_clock::time_point now) {
    for (const RosNodeEntry &node : previous) {
        // A previous node is dropped only when the new list holds an alive entry of the same name;
        // otherwise it is appended after the listed ones.
        bool listed_again = std::any_of(listed.begin(), listed.end(),
                                        [&](const RosNodeEntry &entry) { return entry.alive && entry.name == node.name; });
        if (listed_again) continue;
        listed.push_back(node);
        // A node already not alive keeps its earlier not_alive_since, so later lists do not reset
        // the time it left.
        if (node.alive) {
            listed.back().alive = false;
            listed.back().not_alive_since = now;
        }
    }
    return listed;
}

std::string ros_node_owning(const RosNodes &nodes, const DDS_EntityKey_t &endpoint_key) {
    for (const RosNodeEntry &node : nodes)
        if (holds(node.writers, endpoint_key) || holds(node.readers, endpoint_key)) return node.name;
    return "";
}

RosNodeOwners ros_node_owners(const RosNodes &nodes) {
    RosNodeOwners owners;
    for (const RosNodeEntry &node : nodes) {
        // emplace keeps the first name for a key, the same rule ros_node_owning follows.
        for (const DDS_EntityKey_t &key : node.writers) owners.emplace(key, node.name);
        for (const DDS_EntityKey_t &key : node.readers) owners.emplace(key, node.name);
    }
    return owners;
}
