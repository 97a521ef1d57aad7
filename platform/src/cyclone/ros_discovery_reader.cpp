/*
 * Subscribes a Cyclone reader to ros_discovery_info through the serialized-bytes sertype and
 * passes each valid sample to the library reader target_. The listener set by start carries this
 * object, so the object must outlive the reader. Cyclone's data-available callback runs take_all
 * under take_mutex_, which hands each taken sample to deliver. deliver finds the writing
 * participant's key, applies the host address and forwards the bytes.
 */
#include "ros_discovery_reader.h"

#include "discovery_feed.h"
#include "library_log.h"
#include "serialized_sertype.h"
#include "take_serialized.h"

namespace norvadds {

namespace {

constexpr const char *kTopicName = "ros_discovery_info";
constexpr const char *kTypeName = "rmw_dds_common::msg::dds_::ParticipantEntitiesInfo_";
// The topic is keyless: every writer's samples share one instance, so the history holds the
// latest samples of all writers together, taken as they come.
constexpr int32_t kHistoryDepth = 64;

// RELIABLE with up to 1 s of blocking, and TRANSIENT_LOCAL so a late joiner receives the stored
// lists; the caller deletes the returned qos.
dds_qos_t *reader_qos() {
    dds_qos_t *qos = dds_create_qos();
    dds_qset_reliability(qos, DDS_RELIABILITY_RELIABLE, DDS_SECS(1));
    dds_qset_durability(qos, DDS_DURABILITY_TRANSIENT_LOCAL);
    dds_qset_history(qos, DDS_HISTORY_KEEP_LAST, kHistoryDepth);
    return qos;
}

}  // namespace

RosDiscoveryReader::RosDiscoveryReader(Reader &target, const HostAddresses &addresses)
    : target_(target), addresses_(addresses) {}

bool RosDiscoveryReader::start(dds_entity_t cyclone_participant) {
    ddsi_sertype *sertype = create_serialized_sertype(kTypeName, dds_SERIALIZED_SAMPLE_MAX);
    const dds_entity_t topic = dds_create_topic_sertype(cyclone_participant, kTopicName, &sertype, nullptr,
                                                        nullptr, nullptr);
    if (topic < 0) {
        // The topic was not created, so the sertype reference is dropped here.
        ddsi_sertype_unref(sertype);
        NORVADDS_LOG(LOG_CORE_ERROR, "norvadds: cannot create the Cyclone DDS topic %s: %s", kTopicName,
                     dds_strretcode(topic));
        return false;
    }
    dds_qos_t *qos = reader_qos();
    // this becomes the callback argument that on_data_available casts back.
    dds_listener_t *listener = dds_create_listener(this);
    dds_lset_data_available(listener, &RosDiscoveryReader::on_data_available);
    const dds_entity_t reader = dds_create_reader(cyclone_participant, topic, qos, listener);
    // Cyclone copies the listener and the qos into the reader, so both are freed whether or not
    // the reader was made.
    dds_delete_listener(listener);
    dds_delete_qos(qos);
    if (reader < 0) {
        NORVADDS_LOG(LOG_CORE_ERROR, "norvadds: cannot subscribe to %s: %s", kTopicName, dds_strretcode(reader));
        return false;
    }
    return true;
}

void RosDiscoveryReader::on_data_available(dds_entity_t reader, void *self) {
    static_cast<RosDiscoveryReader *>(self)->take_all(reader);
}

void RosDiscoveryReader::take_all(dds_entity_t reader) {
    std::lock_guard lock(take_mutex_);
    take_serialized(reader, [&](ddsi_serdata *sample, const dds_sample_info_t &info) { deliver(reader, sample, info); });
}

// Under the writing participant's key, host address applied, as its discovery sample has it.
// A change of the instance's state (its writers gone) carries no node list: it is not passed on.
void RosDiscoveryReader::deliver(dds_entity_t reader, const ddsi_serdata *sample, const dds_sample_info_t &info) {
    if (!info.valid_data) {
        NORVADDS_LOG(LOG_CORE_DEBUG, "norvadds: a %s state change without data not passed on", kTopicName);
        return;
    }
    const SerializedBytes bytes = serialized_bytes(sample);
    if (bytes.data == nullptr) {
        // A null pointer with a length over the limit means the sertype kept no bytes for an
        // oversize sample; otherwise the bytes were empty or incomplete.
        if (bytes.length > dds_SERIALIZED_SAMPLE_MAX)
            NORVADDS_LOG(LOG_CORE_WARN, "norvadds: a %s sample of %zu bytes dropped: longer than %u bytes", kTopicName,
                         bytes.length, dds_SERIALIZED_SAMPLE_MAX);
        else
            NORVADDS_LOG(LOG_CORE_WARN, "norvadds: a %s sample without data dropped", kTopicName);
        return;
    }
    // The matched-publication data is an allocated copy, so the participant key is taken from it
    // before it is freed.
    dds_builtintopic_endpoint_t *writer = dds_get_matched_publication_data(reader, info.publication_handle);
    if (writer == nullptr) {
        NORVADDS_LOG(LOG_CORE_WARN, "norvadds: a %s sample dropped: its writer is no longer known", kTopicName);
        return;
    }
    InstanceKey key = participant_key(writer->participant_key);
    dds_builtintopic_free_endpoint(writer);
    addresses_.apply(key.data());
    // delivered borrows the sample's bytes without copying them.
    dds_SerializedSample delivered{static_cast<uint32_t>(bytes.length), const_cast<unsigned char *>(bytes.data)};
    target_.deliver(&delivered, key.data());
}

}  // namespace norvadds
