// Handlers of the standard discovery samples: one record per remote participant, writer and
// reader, kept alive or not alive by the samples, validated, and reported to the listener.
#include <cstring>
#include <mutex>

#include "data_handlers.h"
#include "orrery_log.h"
#include "orrery_logger.h"
#include "orrery_monitor.h"
#include "taken_samples.h"
#include "validator.h"

namespace {

// The library's own monitoring writers and readers are not monitored.
const char MONITORING_TOPIC_PREFIX[] = "vodazada/monitoring";
const size_t MONITORING_TOPIC_PREFIX_LENGTH = 19;

#define DISCOVERY_LOG_VERBOSE(...) ORRERY_LOG_WRITE(ORRERY_LOG.load(), ORRERY_LOG_VERBOSE, __VA_ARGS__)

// What tells writers and readers apart in the shared endpoint handling.
struct WriterSide {
    typedef DataWriterInfo Record;
    typedef dds_PublicationBuiltinTopicData Sample;
    static EndpointRegistry<Record> &registry(orrery_monitor *monitor) { return monitor->writers; }
    static void info_changed(orrery_monitor *monitor, Record *record) {
        if (monitor->listener.on_datawriter_info_changed != nullptr)
            monitor->listener.on_datawriter_info_changed(record);
    }
    static void log_data(const char *topic) { DISCOVERY_LOG_VERBOSE("Monitor Recv DATA(w) -> %.255s", topic); }
    static void log_no_data(const char *topic) { DISCOVERY_LOG_VERBOSE("Monitor Recv DATA(w[UD]) -> %s", topic); }
};

struct ReaderSide {
    typedef DataReaderInfo Record;
    typedef dds_SubscriptionBuiltinTopicData Sample;
    static EndpointRegistry<Record> &registry(orrery_monitor *monitor) { return monitor->readers; }
    static void info_changed(orrery_monitor *monitor, Record *record) {
        if (monitor->listener.on_datareader_info_changed != nullptr)
            monitor->listener.on_datareader_info_changed(record);
    }
    static void log_data(const char *topic) { DISCOVERY_LOG_VERBOSE("Monitor Recv DATA(r) -> %.255s", topic); }
    static void log_no_data(const char *topic) { DISCOVERY_LOG_VERBOSE("Monitor Recv DATA(r[UD]) -> %s", topic); }
};

// A participant that went away takes its writers and readers with it (no validation).
template <typename Side>
void mark_entities_gone(orrery_monitor *monitor, const DDS_EntityKey_t &participant_key) {
    Side::registry(monitor).walk([&](typename Side::Record *record) {
        if (!same_participant_prefix(record->get_entity_key(), &participant_key)) return;
        record->set_alive(false);
        Side::info_changed(monitor, record);
    });
}

void handle_participant(orrery_monitor *monitor, const DDS_EntityKey_t &key,
                        const dds_ParticipantBuiltinTopicData *data) {
    bool alive = data != nullptr;
    DISCOVERY_LOG_VERBOSE("Monitor Recv DATA(p%s)", alive ? "" : "[UD]");
    DomainParticipantInfo *participant = monitor->participants.find(key);
    if (participant == nullptr) {
        participant = new DomainParticipantInfo(&key, alive);
        monitor->participants.insert(participant);
    }
    participant->set_alive(alive);
    if (alive) {
        participant->update(data);
    } else {
        mark_entities_gone<WriterSide>(monitor, key);
        mark_entities_gone<ReaderSide>(monitor, key);
    }
    if (monitor->listener.on_participant_info_changed != nullptr)
        monitor->listener.on_participant_info_changed(participant);
}

template <typename Side>
void handle_endpoint_with_data(orrery_monitor *monitor, const DDS_EntityKey_t &key,
                               const typename Side::Sample *data) {
    if (strncmp(data->topic_name, MONITORING_TOPIC_PREFIX, MONITORING_TOPIC_PREFIX_LENGTH) == 0) return;
    Side::log_data(data->topic_name);
    typename Side::Record *record = Side::registry(monitor).find(key);
    if (record == nullptr) {
        record = new typename Side::Record(&key, true);
        copy_entity_name(record->topic_name, data->topic_name);
        copy_entity_name(record->type_name, data->type_name);
        Side::registry(monitor).insert(record);
    }
    record->update(data);
    Side::registry(monitor).reindex(record);
    record->set_alive(true);
    validate_and_set_status(record);
    Side::info_changed(monitor, record);
}

template <typename Side>
void handle_endpoint_without_data(orrery_monitor *monitor, const DDS_EntityKey_t &key) {
    typename Side::Record *record = Side::registry(monitor).find(key);
    if (record == nullptr) return;
    Side::log_no_data(record->topic_name);
    record->set_alive(false);
    validate_and_set_status(record);
    Side::info_changed(monitor, record);
}

// The shared skeleton: one take of at most eight, then each sample under the monitor's lock.
template <typename Handle>
void handle_discovery(const dds_DataReader *reader, bool reversed_key, Handle handle) {
    TakenSamples samples(reader, DISCOVERY_TAKE_MAX);
    if (!samples.taken()) return;
    orrery_monitor *monitor = orrery_monitor_get_instance();
    if (monitor == nullptr) return;
    for (uint32_t i = 0; i < samples.data_length(); ++i) {
        const dds_SampleInfo *info = samples.info(i);
        if (info == nullptr || info->instance_handle == nullptr) continue;
        DDS_EntityKey_t key = key_from_instance(info, reversed_key);
        std::lock_guard<std::mutex> lock(monitor->lock);
        handle(monitor, key, samples.data(i));
    }
}

template <typename Side>
void handle_endpoint(orrery_monitor *monitor, const DDS_EntityKey_t &key, const void *data) {
    if (data != nullptr)
        handle_endpoint_with_data<Side>(monitor, key, static_cast<const typename Side::Sample *>(data));
    else if (!Side::registry(monitor).empty())
        handle_endpoint_without_data<Side>(monitor, key);
}

}  // namespace

void builtin_dp_dr_on_data_available(const dds_DataReader *reader) {
    handle_discovery(reader, false, [](orrery_monitor *monitor, const DDS_EntityKey_t &key, const void *data) {
        handle_participant(monitor, key, static_cast<const dds_ParticipantBuiltinTopicData *>(data));
    });
}

void builtin_pub_dr_on_data_available(const dds_DataReader *reader) {
    handle_discovery(reader, true, handle_endpoint<WriterSide>);
}

void builtin_sub_dr_on_data_available(const dds_DataReader *reader) {
    handle_discovery(reader, true, handle_endpoint<ReaderSide>);
}
