// Handlers of the standard discovery samples: one record per remote participant, writer and
// reader, kept alive or not alive by the samples, validated, and reported to the listener.
#include <cstring>
#include <mutex>

#include "data_handlers.h"
#include "discovery_take.h"
#include "listener_calls.h"
#include "orrery_log.h"
#include "orrery_logger.h"
#include "taken_samples.h"
#include "validator.h"

namespace {

// The library's own monitoring writers and readers are not monitored.
const char MONITORING_TOPIC_PREFIX[] = "vodazada/monitoring";
// Topics are compared with strncmp over this many characters, so any topic whose name starts with
// the prefix is skipped, whatever follows it.
const size_t MONITORING_TOPIC_PREFIX_LENGTH = 19;

#define DISCOVERY_LOG_VERBOSE(...) ORRERY_LOG_WRITE(ORRERY_LOG.load(), ORRERY_LOG_VERBOSE, __VA_ARGS__)

// A participant that went away takes its writers and readers with it (no validation).
template <typename Record>
void mark_entities_gone(orrery_monitor *monitor, const EndpointRegistry<Record> &registry,
                        const DDS_EntityKey_t &participant_key) {
    // Walks every record of the registry and keeps those whose key shares the participant's
    // prefix; they stay registered and are only marked not alive and reported, with no call to
    // validate_and_set_status.
    registry.walk([&](Record *record) {
        if (!same_participant_prefix(record->get_entity_key(), &participant_key)) return;
        record->set_alive(false);
        call_info_changed(monitor, record);
    });
}

// A sample without data for a key never seen still creates a record, registered as not alive, and
// reports it like any other.
void handle_participant(orrery_monitor *monitor, const DDS_EntityKey_t &key,
                        const dds_ParticipantBuiltinTopicData *data) {
    bool alive = data != nullptr;
    DISCOVERY_LOG_VERBOSE("Monitor Recv DATA(p%s)", alive ? "" : "[UD]");
    DomainParticipantInfo *participant = monitor->participants.find(key);
    if (participant == nullptr) {
        participant = new DomainParticipantInfo(&key, alive);
        monitor->participants.insert(participant);
    }
    // Set on every sample, not only at creation, so a known participant flips between alive and
    // not alive as samples arrive.
    participant->set_alive(alive);
    if (alive) {
        participant->update(data);
    } else {
        // Its writers and readers are reported gone before the participant itself is reported.
        mark_entities_gone(monitor, monitor->writers, key);
        mark_entities_gone(monitor, monitor->readers, key);
    }
    call_info_changed(monitor, participant);
}

// A writer ('w') or reader ('r') sample with data. Names are bounded: they may lack a terminator.
template <typename Record, typename Sample>
void handle_endpoint_with_data(orrery_monitor *monitor, EndpointRegistry<Record> &registry,
                               const DDS_EntityKey_t &key, const Sample *data, char kind) {
    // Own monitoring endpoints are dropped before any lookup, so they never get a record or a log
    // line.
    if (strncmp(data->topic_name, MONITORING_TOPIC_PREFIX, MONITORING_TOPIC_PREFIX_LENGTH) == 0) return;
    // %.255s reads at most 255 characters, since topic_name may lack a terminator.
    DISCOVERY_LOG_VERBOSE("Monitor Recv DATA(%c) -> %.255s", kind, data->topic_name);
    Record *record = registry.find(key);
    if (record == nullptr) {
        // Names are copied before insert because EndpointRegistry::insert files the record under
        // its topic and type names; ros_node is looked up only here, at creation, and stays unset
        // when the owning participant is not yet known.
        record = new Record(&key, true);
        copy_entity_name(record->topic_name, data->topic_name);
        copy_entity_name(record->type_name, data->type_name);
        registry.insert(record);
        if (const DomainParticipantInfo *participant = monitor->participants.find(participant_key_of(&key)))
            record->ros_node = ros_node_owning(participant->ros_nodes, key);
    }
    record->update(data);
    // update may change the names, so the topic index is brought up to date before validation
    // walks it.
    registry.reindex(record);
    // Alive is set before validation so that validate_and_set_status sees the endpoint as present.
    record->set_alive(true);
    validate_and_set_status(record);
    call_info_changed(monitor, record);
}

// A writer or reader sample without data: only a known entity is marked not alive.
template <typename Record>
void handle_endpoint_without_data(orrery_monitor *monitor, EndpointRegistry<Record> &registry,
                                  const DDS_EntityKey_t &key, char kind) {
    // An empty registry skips the lookup; an unknown key is ignored, so no record is created for a
    // writer or reader that goes away unseen.
    Record *record = registry.empty() ? nullptr : registry.find(key);
    if (record == nullptr) return;
    DISCOVERY_LOG_VERBOSE("Monitor Recv DATA(%c[UD]) -> %s", kind, record->topic_name);
    record->set_alive(false);
    validate_and_set_status(record);
    call_info_changed(monitor, record);
}

template <typename Record, typename Sample>
void handle_endpoint(orrery_monitor *monitor, EndpointRegistry<Record> &registry,
                     const DDS_EntityKey_t &key, const void *data, char kind) {
    // A null data pointer takes the not-alive path; otherwise data is cast to the sample type the
    // caller names.
    if (data != nullptr)
        handle_endpoint_with_data(monitor, registry, key, static_cast<const Sample *>(data), kind);
    else
        handle_endpoint_without_data(monitor, registry, key, kind);
}

}  // namespace

void builtin_dp_dr_on_data_available(const dds_DataReader *reader) {
    // Participant keys are taken as they are (reversed_key false); the writer and reader handlers
    // below pass true, so their entity ids are reversed back.
    handle_discovery(reader, false, [](orrery_monitor *monitor, const DDS_EntityKey_t &key, const void *data) {
        handle_participant(monitor, key, static_cast<const dds_ParticipantBuiltinTopicData *>(data));
    });
}

void builtin_pub_dr_on_data_available(const dds_DataReader *reader) {
    handle_discovery(reader, true, [](orrery_monitor *monitor, const DDS_EntityKey_t &key, const void *data) {
        handle_endpoint<DataWriterInfo, dds_PublicationBuiltinTopicData>(monitor, monitor->writers, key, data, 'w');
    });
}

void builtin_sub_dr_on_data_available(const dds_DataReader *reader) {
    handle_discovery(reader, true, [](orrery_monitor *monitor, const DDS_EntityKey_t &key, const void *data) {
        handle_endpoint<DataReaderInfo, dds_SubscriptionBuiltinTopicData>(monitor, monitor->readers, key, data, 'r');
    });
}
