// Handlers of the entity descriptions: full QoS, name suffix, type hash and metastring. They
// create the record when discovery has not done so yet.
#include "data_handlers.h"
#include "listener_calls.h"
#include "monitoring_take.h"
#include "orrery_log.h"
#include "orrery_logger.h"
#include "validator.h"

namespace {

#define DESCRIPTION_LOG(level, ...) ORRERY_LOG_WRITE(ORRERY_LOG.load(), level, __VA_ARGS__)

// Prefix bytes as a 32-bit number, first byte most significant.
unsigned prefix_group(const DDS_EntityKey_t &key, int group) {
    const uint8_t *b = key.value + 4 * group;
    return (unsigned(b[0]) << 24) | (unsigned(b[1]) << 16) | (unsigned(b[2]) << 8) | unsigned(b[3]);
}

void handle_participant(orrery_monitor *monitor, const DDSMonitoring_DomainParticipantDescription *desc) {
    DDS_EntityKey_t key = key_from_sample(desc, true);
    DomainParticipantInfo *participant = monitor->participants.find(key);
    if (participant == nullptr) {
        participant = new DomainParticipantInfo(&key, true);
        monitor->participants.insert(participant);
        call_info_changed(monitor, participant);
    }
    participant->update(desc);
    call_desc_changed(monitor, participant);
    DESCRIPTION_LOG(ORRERY_LOG_DEBUG, "Monitor Update DomainParticipantDescription(%08x %08x %08x)",
                    prefix_group(key, 0), prefix_group(key, 1), prefix_group(key, 2));
}

// A writer or reader description; kind names it in the log ("DataWriterDescription"). One that
// comes after its participant left (the monitoring topics and discovery travel apart) makes a
// record that is not alive, which the retention sweep removes in time, not a ghost alive forever.
template <typename Record, typename Description>
void handle_endpoint(orrery_monitor *monitor, EndpointRegistry<Record> &registry,
                     const Description *desc, const char *kind) {
    if (desc->topic_name == nullptr || desc->type_name == nullptr) {
        DESCRIPTION_LOG(ORRERY_LOG_WARN, "Monitor Received invalid %s", kind);
        return;
    }
    DDS_EntityKey_t key = key_from_sample(desc, true);
    Record *record = registry.find(key);
    if (record == nullptr) {
        const DomainParticipantInfo *participant = monitor->participants.find(participant_key_of(&key));
        record = new Record(&key, participant == nullptr || participant->is_alive());
        copy_entity_name(record->topic_name, desc->topic_name);
        copy_entity_name(record->type_name, desc->type_name);
        registry.insert(record);
        call_info_changed(monitor, record);
    }
    record->update(desc);
    registry.reindex(record);
    validate_and_set_status(record);
    call_desc_changed(monitor, record);
    DESCRIPTION_LOG(ORRERY_LOG_DEBUG, "Monitor Update %s -> %s", kind, desc->topic_name);
}

}  // namespace

void dp_desc_dr_on_data_available(const dds_DataReader *reader) {
    handle_monitoring_samples<DDSMonitoring_DomainParticipantDescription>(reader, handle_participant);
}

void dw_desc_dr_on_data_available(const dds_DataReader *reader) {
    handle_monitoring_samples<DDSMonitoring_DataWriterDescription>(
        reader, [](orrery_monitor *monitor, const DDSMonitoring_DataWriterDescription *desc) {
            handle_endpoint(monitor, monitor->writers, desc, "DataWriterDescription");
        });
}

void dr_desc_dr_on_data_available(const dds_DataReader *reader) {
    handle_monitoring_samples<DDSMonitoring_DataReaderDescription>(
        reader, [](orrery_monitor *monitor, const DDSMonitoring_DataReaderDescription *desc) {
            handle_endpoint(monitor, monitor->readers, desc, "DataReaderDescription");
        });
}
