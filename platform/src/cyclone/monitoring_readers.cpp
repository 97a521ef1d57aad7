/*
 * Subscribes one Cyclone participant to six monitoring topics and forwards their samples to the
 * library participant's built-in readers. connect_monitoring_readers first records a target in a
 * process-wide list, then creates one reader per topic, each with a listener that gets that
 * target. On data, the listener takes the waiting samples, converts them to the library layouts,
 * writes host address bytes into their keys and hands them to the built-in reader named for the
 * topic. Targets outlive their readers and are reclaimed during a later connect.
 */
#include "monitoring_readers.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "host_addresses.h"
#include "library_log.h"
#include "monitoring_conversion.h"
#include "participant.h"
#include "vodazada_monitoring_topics.h"

namespace norvadds {

namespace {

// What the listeners of one participant's monitoring readers deliver to.
struct MonitoringTarget {
    // add_target checks this entity: once dds_get_parent fails for it, the target is released.
    dds_entity_t cyclone_participant;
    Participant &participant;
    const HostAddresses &addresses;
};

// Listener arguments outlive their readers: a target is released by a later connect once its
// Cyclone participant is gone (deleting a participant waits for its running listeners).
std::mutex targets_mutex;
std::vector<std::unique_ptr<MonitoringTarget>> targets;

MonitoringTarget *add_target(dds_entity_t cyclone_participant, Participant &participant,
                             const HostAddresses &addresses) {
    std::lock_guard lock(targets_mutex);
    // Drops every target whose Cyclone participant no longer exists, found by dds_get_parent
    // failing on it; the new target is added afterwards, so the same call never drops it.
    targets.erase(std::remove_if(targets.begin(), targets.end(),
                                 [](const auto &target) {
                                     return dds_get_parent(target->cyclone_participant) < 0;
                                 }),
                  targets.end());
    targets.push_back(std::make_unique<MonitoringTarget>(
        MonitoringTarget{cyclone_participant, participant, addresses}));
    // The pointer stays valid while its entry is in the vector, because unique_ptr keeps the
    // target at a fixed place when the vector grows.
    return targets.back().get();
}

// Applies the host address to the sample's own key (its first 16 bytes) and to the
// participant key it may carry, then delivers the sample under that key.
void deliver(const MonitoringTarget &target, const char *reader_name, void *sample,
             unsigned char *participant_key = nullptr) {
    // The host bytes are written into the converted sample itself, so the key handed to the reader
    // matches the key inside the data.
    auto *key = static_cast<unsigned char *>(sample);
    target.addresses.apply(key);
    if (participant_key != nullptr) target.addresses.apply(participant_key);
    // If the built-in reader with that name is not found, the sample is dropped without a log.
    Reader *reader = target.participant.builtin_subscriber.find(reader_name);
    if (reader != nullptr) reader->deliver(sample, key);
}

void deliver_sample(const MonitoringTarget &target,
                    const VodazadaMonitoring_DomainParticipantDescription &in) {
    DDSMonitoring_DomainParticipantDescription out;
    convert_description(in, out);
    deliver(target, dds_PARTICIPANT_DESCRIPTION_READER, &out);
}

void deliver_sample(const MonitoringTarget &target, const VodazadaMonitoring_DataWriterDescription &in) {
    OwnedWriterDescription out;
    convert_description(in, out);
    // Writers and readers also carry their participant's key, which gets the host bytes too, so
    // that it matches the key delivered for the participant itself.
    deliver(target, dds_DATAWRITER_DESCRIPTION_READER, &out.layout, out.layout.participant_key.value);
}

void deliver_sample(const MonitoringTarget &target, const VodazadaMonitoring_DataReaderDescription &in) {
    OwnedReaderDescription out;
    convert_description(in, out);
    deliver(target, dds_DATAREADER_DESCRIPTION_READER, &out.layout, out.layout.participant_key.value);
}

void deliver_sample(const MonitoringTarget &target,
                    const VodazadaMonitoring_DomainParticipantEntityStatistics &in) {
    DDSMonitoring_SimpleDomainParticipantEntityStatistics out;
    convert_statistics(in, out);
    deliver(target, dds_PARTICIPANT_STATISTICS_READER, &out);
}

void deliver_sample(const MonitoringTarget &target,
                    const VodazadaMonitoring_DataWriterEntityStatistics &in) {
    DDSMonitoring_SimpleDataWriterEntityStatistics out;
    convert_statistics(in, out);
    deliver(target, dds_DATAWRITER_STATISTICS_READER, &out);
}

void deliver_sample(const MonitoringTarget &target,
                    const VodazadaMonitoring_DataReaderEntityStatistics &in) {
    DDSMonitoring_SimpleDataReaderEntityStatistics out;
    convert_statistics(in, out);
    deliver(target, dds_DATAREADER_STATISTICS_READER, &out);
}

// Takes every waiting sample on loan and delivers those that carry data. Disposals are not
// passed on: a description stays until discovery reports the entity gone.
template <typename Wire>
void on_data_available(dds_entity_t reader, void *arg) {
    // arg is the target given to dds_create_listener; it stays alive in targets after its reader
    // is deleted.
    const auto &target = *static_cast<const MonitoringTarget *>(arg);
    constexpr int batch = 16;
    void *samples[batch] = {};
    dds_sample_info_t infos[batch];
    int32_t count;
    // Takes up to 16 at a time until none are left; with null pointers in samples, dds_take lends
    // the samples, and they must be returned before the next take.
    while ((count = dds_take(reader, samples, infos, batch, batch)) > 0) {
        for (int32_t i = 0; i < count; ++i)
            if (infos[i].valid_data) deliver_sample(target, *static_cast<const Wire *>(samples[i]));
        dds_return_loan(reader, samples, count);
    }
}

struct MonitoringTopic {
    const char *topic_name;
    const dds_topic_descriptor_t *descriptor;
    dds_on_data_available_fn on_data_available;
    bool description;  // descriptions are kept for late joiners, statistics are not
};

// Each entry stands alone, but connect stops at the first entry whose reader cannot be created.
const MonitoringTopic monitoring_topics[] = {
    {VODAZADA_PARTICIPANT_DESCRIPTION_TOPIC, &VodazadaMonitoring_DomainParticipantDescription_desc,
     on_data_available<VodazadaMonitoring_DomainParticipantDescription>, true},
    {VODAZADA_DATAWRITER_DESCRIPTION_TOPIC, &VodazadaMonitoring_DataWriterDescription_desc,
     on_data_available<VodazadaMonitoring_DataWriterDescription>, true},
    {VODAZADA_DATAREADER_DESCRIPTION_TOPIC, &VodazadaMonitoring_DataReaderDescription_desc,
     on_data_available<VodazadaMonitoring_DataReaderDescription>, true},
    {VODAZADA_PARTICIPANT_STATISTICS_TOPIC, &VodazadaMonitoring_DomainParticipantEntityStatistics_desc,
     on_data_available<VodazadaMonitoring_DomainParticipantEntityStatistics>, false},
    {VODAZADA_DATAWRITER_STATISTICS_TOPIC, &VodazadaMonitoring_DataWriterEntityStatistics_desc,
     on_data_available<VodazadaMonitoring_DataWriterEntityStatistics>, false},
    {VODAZADA_DATAREADER_STATISTICS_TOPIC, &VodazadaMonitoring_DataReaderEntityStatistics_desc,
     on_data_available<VodazadaMonitoring_DataReaderEntityStatistics>, false},
};

dds_entity_t create_reader(dds_entity_t cyclone_participant, const MonitoringTopic &topic,
                           MonitoringTarget *target) {
    dds_entity_t topic_entity =
        dds_create_topic(cyclone_participant, topic.descriptor, topic.topic_name, nullptr, nullptr);
    // A failed topic's error code is returned in place of a reader.
    if (topic_entity < 0) return topic_entity;
    dds_qos_t *qos = dds_create_qos();
    // Reliable, keeping the last sample per instance; descriptions are transient-local so that a
    // reader joining late can still receive earlier ones.
    dds_qset_reliability(qos, DDS_RELIABILITY_RELIABLE, DDS_SECS(1));
    dds_qset_history(qos, DDS_HISTORY_KEEP_LAST, 1);
    dds_qset_durability(qos, topic.description ? DDS_DURABILITY_TRANSIENT_LOCAL : DDS_DURABILITY_VOLATILE);
    // The listener's argument is the target; Cyclone copies the listener into the reader, so it
    // can be deleted right after.
    dds_listener_t *listener = dds_create_listener(target);
    dds_lset_data_available(listener, topic.on_data_available);
    dds_entity_t reader = dds_create_reader(cyclone_participant, topic_entity, qos, listener);
    dds_delete_listener(listener);
    dds_delete_qos(qos);
    return reader;
}

}  // namespace

bool connect_monitoring_readers(dds_entity_t cyclone_participant, _dds_DomainParticipant &participant,
                                const HostAddresses &addresses) {
    // The target is added before any reader exists, and it is reclaimed like the others once its
    // participant is gone.
    MonitoringTarget *target = add_target(cyclone_participant, participant, addresses);
    for (const MonitoringTopic &topic : monitoring_topics) {
        dds_entity_t reader = create_reader(cyclone_participant, topic, target);
        if (reader < 0) {
            NORVADDS_LOG(LOG_CORE_ERROR, "norvadds: cannot subscribe to %s: %s", topic.topic_name,
                         dds_strretcode(reader));
            // Readers already created stay on the participant; the first failure ends the loop and
            // is logged.
            return false;
        }
    }
    return true;
}

}  // namespace norvadds
