// Handlers of the entity descriptions: full QoS, name suffix, type hash and metastring. They
// create the record when discovery has not done so yet.
#include "data_handlers.h"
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
        if (monitor->listener.on_participant_info_changed != nullptr)
            monitor->listener.on_participant_info_changed(participant);
    }
    participant->update(desc);
    if (monitor->listener.on_participant_desc_changed != nullptr)
        monitor->listener.on_participant_desc_changed(participant);
    DESCRIPTION_LOG(ORRERY_LOG_DEBUG, "Monitor Update DomainParticipantDescription(%08x %08x %08x)",
                    prefix_group(key, 0), prefix_group(key, 1), prefix_group(key, 2));
}

// What tells writer and reader descriptions apart.
struct WriterDescription {
    typedef DataWriterInfo Record;
    typedef DDSMonitoring_DataWriterDescription Sample;
    static EndpointRegistry<Record> &registry(orrery_monitor *monitor) { return monitor->writers; }
    static void info_changed(orrery_monitor *monitor, Record *record) {
        if (monitor->listener.on_datawriter_info_changed != nullptr)
            monitor->listener.on_datawriter_info_changed(record);
    }
    static void desc_changed(orrery_monitor *monitor, Record *record) {
        if (monitor->listener.on_datawriter_desc_changed != nullptr)
            monitor->listener.on_datawriter_desc_changed(record);
    }
    static void log_invalid() { DESCRIPTION_LOG(ORRERY_LOG_WARN, "Monitor Received invalid DataWriterDescription"); }
    static void log_applied(const char *topic) {
        DESCRIPTION_LOG(ORRERY_LOG_DEBUG, "Monitor Update DataWriterDescription -> %s", topic);
    }
};

struct ReaderDescription {
    typedef DataReaderInfo Record;
    typedef DDSMonitoring_DataReaderDescription Sample;
    static EndpointRegistry<Record> &registry(orrery_monitor *monitor) { return monitor->readers; }
    static void info_changed(orrery_monitor *monitor, Record *record) {
        if (monitor->listener.on_datareader_info_changed != nullptr)
            monitor->listener.on_datareader_info_changed(record);
    }
    static void desc_changed(orrery_monitor *monitor, Record *record) {
        if (monitor->listener.on_datareader_desc_changed != nullptr)
            monitor->listener.on_datareader_desc_changed(record);
    }
    static void log_invalid() { DESCRIPTION_LOG(ORRERY_LOG_WARN, "Monitor Received invalid DataReaderDescription"); }
    static void log_applied(const char *topic) {
        DESCRIPTION_LOG(ORRERY_LOG_DEBUG, "Monitor Update DataReaderDescription -> %s", topic);
    }
};

template <typename Kind>
void handle_endpoint(orrery_monitor *monitor, const typename Kind::Sample *desc) {
    if (desc->topic_name == nullptr || desc->type_name == nullptr) {
        Kind::log_invalid();
        return;
    }
    DDS_EntityKey_t key = key_from_sample(desc, true);
    typename Kind::Record *record = Kind::registry(monitor).find(key);
    if (record == nullptr) {
        record = new typename Kind::Record(&key, true);
        copy_entity_name(record->topic_name, desc->topic_name);
        copy_entity_name(record->type_name, desc->type_name);
        Kind::registry(monitor).insert(record);
        Kind::info_changed(monitor, record);
    }
    record->update(desc);
    Kind::registry(monitor).reindex(record);
    validate_and_set_status(record);
    Kind::desc_changed(monitor, record);
    Kind::log_applied(desc->topic_name);
}

}  // namespace

void dp_desc_dr_on_data_available(const dds_DataReader *reader) {
    handle_monitoring_samples<DDSMonitoring_DomainParticipantDescription>(reader, handle_participant);
}

void dw_desc_dr_on_data_available(const dds_DataReader *reader) {
    handle_monitoring_samples<DDSMonitoring_DataWriterDescription>(reader, handle_endpoint<WriterDescription>);
}

void dr_desc_dr_on_data_available(const dds_DataReader *reader) {
    handle_monitoring_samples<DDSMonitoring_DataReaderDescription>(reader, handle_endpoint<ReaderDescription>);
}
