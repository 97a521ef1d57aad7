/*
 * Groups the writers and readers still lacking a tree row by participant key, built lazily: take
 * rebuilds the whole map on its first call or when either registry's generation has moved, then
 * hands out and erases that participant's group. A later take for the same participant returns an
 * empty group until the next rebuild.
 */
#include "waiting_endpoints.h"

#include <algorithm>

namespace {

template <typename Endpoint>
void drop_those_in_tree(std::vector<Endpoint *> &endpoints) {
    endpoints.erase(std::remove_if(endpoints.begin(), endpoints.end(), [](Endpoint *e) { return e->in_tree; }),
                    endpoints.end());
}

}  // namespace

WaitingEndpoints::Group WaitingEndpoints::take(const orrery_monitor &monitor, const DDS_EntityKey_t &participant_key) {
    if (!built_ || writers_seen_ != monitor.writers.generation() || readers_seen_ != monitor.readers.generation())
        rebuild(monitor);
    auto found = by_participant_.find(participant_key);
    if (found == by_participant_.end()) return {};
    Group group = std::move(found->second);
    by_participant_.erase(found);
    // Endpoints given a row since the rebuild are dropped here, because the grouping is not redone
    // when in_tree turns true.
    drop_those_in_tree(group.writers);
    drop_those_in_tree(group.readers);
    return group;
}

void WaitingEndpoints::rebuild(const orrery_monitor &monitor) {
    // A full rebuild from both registries, so no pointer to a record that has since left survives
    // it.
    by_participant_.clear();
    monitor.writers.walk([this](DataWriterInfo *writer) {
        if (!writer->in_tree) by_participant_[participant_key_of(writer->get_entity_key())].writers.push_back(writer);
    });
    monitor.readers.walk([this](DataReaderInfo *reader) {
        if (!reader->in_tree) by_participant_[participant_key_of(reader->get_entity_key())].readers.push_back(reader);
    });
    built_ = true;
    writers_seen_ = monitor.writers.generation();
    readers_seen_ = monitor.readers.generation();
}
