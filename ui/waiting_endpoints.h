// The writers and readers the monitor has registered that have no row in the entity tree yet,
// grouped by participant, so that a participant's new row can take in its own at once without a
// walk of every registry for every participant.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "orrery_monitor.h"

class WaitingEndpoints {
public:
    struct Group {
        std::vector<DataWriterInfo *> writers;
        std::vector<DataReaderInfo *> readers;
    };

    // The participant's registered writers and readers whose in_tree is still false. The caller
    // holds the monitor's lock.
    Group take(const orrery_monitor &monitor, const DDS_EntityKey_t &participant_key);

private:
    void rebuild(const orrery_monitor &monitor);

    // A record's in_tree only turns true, so the grouping stays right until a registry gains or
    // loses a record (its generation changes; a record that left may be deleted by then);
    // in_tree is checked again when a group is taken.
    bool built_ = false;
    uint64_t writers_seen_ = 0;
    uint64_t readers_seen_ = 0;
    std::unordered_map<DDS_EntityKey_t, Group, EntityKeyHash, EntityKeyEqual> by_participant_;
};
