/*
 * Retires expired records under the monitor's lock: writers and readers first, then aged-out ROS 2
 * nodes, then participants that expired and own no writer or reader still registered. Each leaving
 * record is released from its registry before call_removed is called for it, so no lookup finds it
 * once the listener has it.
 */
#include "record_sweep.h"

#include <mutex>
#include <unordered_set>
#include <vector>

#include "listener_calls.h"
#include "ros_node_owners.h"

namespace {

using ParticipantKeys = std::unordered_set<DDS_EntityKey_t, EntityKeyHash, EntityKeyEqual>;

bool expired(const EntityInfo &record, EntityInfo::Clock::time_point now, std::chrono::seconds retention) {
    // Strictly longer: with a 60 s retention, a record not alive for exactly 60 s stays and one at
    // 61 s leaves.
    return !record.is_alive() && now - record.not_alive_since() > retention;
}

// Collected first, released after: a registry is not changed while it is walked. Registry is
// the record's own registry type, so that an endpoint also leaves the by-topic index.
template <template <typename> class Registry, typename Record, typename Leaves>
size_t sweep_registry(orrery_monitor *monitor, Registry<Record> &registry, Leaves leaves) {
    std::vector<Record *> leaving;
    registry.walk([&](Record *record) {
        if (leaves(*record)) leaving.push_back(record);
    });
    for (Record *record : leaving) {
        registry.release(record);
        call_removed(monitor, record);
    }
    return leaving.size();
}

template <typename Record>
void add_participant_keys(const EntityRegistry<Record> &registry, ParticipantKeys *keys) {
    // Endpoint keys are mapped to their participant's key, so the set names every participant that
    // still has a writer or reader.
    registry.walk([keys](Record *record) { keys->insert(participant_key_of(record->get_entity_key())); });
}

// The ROS 2 nodes that left longer than the retention ago; each participant that loses one is
// reported changed.
void sweep_nodes(orrery_monitor *monitor, EntityInfo::Clock::time_point now, std::chrono::seconds retention) {
    monitor->participants.walk([&](DomainParticipantInfo *participant) {
        change_ros_nodes(monitor, participant, [&] { return participant->forget_nodes_left_before(now - retention); });
    });
}

}  // namespace

size_t sweep_records(orrery_monitor *monitor, EntityInfo::Clock::time_point now, std::chrono::seconds retention) {
    // Returns before taking the lock, so a zero retention removes nothing.
    if (retention.count() == 0) return 0;
    std::lock_guard<std::mutex> lock(monitor->lock);
    auto leaves = [&](const EntityInfo &record) { return expired(record, now, retention); };
    size_t removed = sweep_registry(monitor, monitor->writers, leaves);
    removed += sweep_registry(monitor, monitor->readers, leaves);
    sweep_nodes(monitor, now, retention);

    // Collected after the endpoint sweeps, so only endpoints that stayed keep an expired
    // participant in place.
    ParticipantKeys with_endpoints;
    add_participant_keys(monitor->writers, &with_endpoints);
    add_participant_keys(monitor->readers, &with_endpoints);
    return removed + sweep_registry(monitor, monitor->participants, [&](const DomainParticipantInfo &participant) {
               return leaves(participant) && with_endpoints.count(*participant.get_entity_key()) == 0;
           });
}

size_t clear_records(orrery_monitor *monitor) {
    std::lock_guard<std::mutex> lock(monitor->lock);
    // Ignores liveness, and leaves node lists alone since every participant goes too.
    auto every = [](const EntityInfo &) { return true; };
    size_t removed = sweep_registry(monitor, monitor->writers, every);
    removed += sweep_registry(monitor, monitor->readers, every);
    return removed + sweep_registry(monitor, monitor->participants, every);
}
