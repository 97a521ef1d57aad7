// The monitor: one process-wide record owning the three entity registries and the client's
// callback table, and the DDS participant whose ten readers feed them.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "data_reader_info.h"
#include "data_writer_info.h"
#include "domain_participant_info.h"
#include "entity_registry.h"

// Callbacks from the monitor to its client, called on DDS listener threads (removals: on the
// thread that sweeps) with the record that changed, under the monitor's lock. A null slot is
// skipped.
struct orrery_monitor_listener {
    void (*on_participant_info_changed)(DomainParticipantInfo *participant);
    void (*on_datawriter_info_changed)(DataWriterInfo *writer);
    void (*on_datareader_info_changed)(DataReaderInfo *reader);
    void (*on_participant_desc_changed)(DomainParticipantInfo *participant);
    void (*on_datawriter_desc_changed)(DataWriterInfo *writer);
    void (*on_datareader_desc_changed)(DataReaderInfo *reader);
    void (*on_participant_stat_changed)(DomainParticipantInfo *participant);
    void (*on_datawriter_stat_changed)(DataWriterInfo *writer);
    void (*on_datareader_stat_changed)(DataReaderInfo *reader);
    // The record has left the registries for good (see record_sweep.h) and no handler reaches
    // it any more: the slot takes it over and deletes it once no output shows it. Without a
    // slot the monitor deletes it at once.
    void (*on_participant_removed)(DomainParticipantInfo *participant);
    void (*on_datawriter_removed)(DataWriterInfo *writer);
    void (*on_datareader_removed)(DataReaderInfo *reader);
};

struct _orrery_monitor {
    EntityRegistry<DomainParticipantInfo> participants;
    EndpointRegistry<DataWriterInfo> writers;
    EndpointRegistry<DataReaderInfo> readers;
    orrery_monitor_listener listener{};
    // Guards the registries and every record in them: held by a handler for each sample's
    // find / insert / update / validate step and by every reader of records on other threads.
    // Never held while the DDS library shuts down.
    std::mutex lock;
    // Discovery samples (and ROS 2 node lists) taken and handled so far; read without the lock.
    std::atomic<uint64_t> discovery_samples_handled{0};
};
typedef _orrery_monitor orrery_monitor;

// Creates the monitor once, with a copy of listener (may be null: no callbacks).
void orrery_monitor_init(const orrery_monitor_listener *listener);
// The monitor, or null when creation failed or after shutdown.
orrery_monitor *orrery_monitor_get_instance();
// Shuts the DDS library's factory down, then frees the monitor and every record.
void orrery_monitor_shutdown();
