/*
 * Mirrors one Cyclone built-in discovery topic (participants, publications or subscriptions) into
 * one library Reader. start records the Cyclone participant's own GUID prefix and creates a reader
 * whose data-available listener calls take_all, then drains what that reader already holds.
 * take_all runs under take_mutex_, so the listener and the start-up drain never interleave. Each
 * sample is converted, with its key in library form and the host address applied, and delivered; a
 * sample without valid data or of an instance that is not alive is delivered as null. The feed's
 * own participant and its endpoints are skipped. Participant samples also teach the shared
 * HostAddresses where each peer lives and forget that when the peer leaves.
 */
#include "discovery_feed.h"

#include <cstring>

#include "builtin_samples.h"
#include "library_log.h"
#include "network_addresses.h"

namespace norvadds {

namespace {

constexpr std::size_t kTakeBatch = 64;
constexpr const char *kNetworkAddressesProperty = "__NetworkAddresses";

dds_entity_t builtin_topic(DiscoveryTopic topic) {
    switch (topic) {
    case DiscoveryTopic::participant: return DDS_BUILTIN_TOPIC_DCPSPARTICIPANT;
    case DiscoveryTopic::publication: return DDS_BUILTIN_TOPIC_DCPSPUBLICATION;
    case DiscoveryTopic::subscription: return DDS_BUILTIN_TOPIC_DCPSSUBSCRIPTION;
    }
    // Reached only by a value outside the three enumerators.
    return 0;
}

template <typename Sample> struct EndpointConversion;
template <> struct EndpointConversion<dds_PublicationBuiltinTopicData> {
    static constexpr auto convert = convert_publication;
};
template <> struct EndpointConversion<dds_SubscriptionBuiltinTopicData> {
    static constexpr auto convert = convert_subscription;
};

}  // namespace

// The 12-byte GUID prefix followed by four zero bytes.
InstanceKey participant_key(const dds_guid_t &guid) {
    InstanceKey key = {};
    std::memcpy(key.data(), guid.v, 12);
    return key;
}

// The prefix, then the 4-byte entity id in reverse order. For example, entity id bytes 00 00 01 03
// become key bytes 12 to 15 as 03 01 00 00.
InstanceKey endpoint_key(const dds_guid_t &guid) {
    InstanceKey key;
    std::memcpy(key.data(), guid.v, 12);
    for (int i = 0; i < 4; ++i) key[12 + i] = guid.v[15 - i];
    return key;
}

DiscoveryFeed::DiscoveryFeed(DiscoveryTopic topic, Reader &target, HostAddresses &addresses)
    : topic_(topic), target_(target), addresses_(addresses) {}

bool DiscoveryFeed::start(dds_entity_t cyclone_participant) {
    dds_guid_t guid;
    if (dds_get_guid(cyclone_participant, &guid) != DDS_RETCODE_OK) {
        NORVADDS_LOG(LOG_CORE_ERROR, "norvadds: cannot read the Cyclone DDS participant's GUID");
        return false;
    }
    // This prefix is how deliver_participant and deliver_endpoint recognise this participant's own
    // entities.
    std::memcpy(own_prefix_.data(), guid.v, own_prefix_.size());
    // The listener's argument is this, so the feed must outlive the reader; the listener object
    // itself is deleted once the reader has been created with it.
    dds_listener_t *listener = dds_create_listener(this);
    dds_lset_data_available(listener, &DiscoveryFeed::on_data_available);
    const dds_entity_t reader =
        dds_create_reader(cyclone_participant, builtin_topic(topic_), nullptr, listener);
    dds_delete_listener(listener);
    if (reader < 0) {
        NORVADDS_LOG(LOG_CORE_ERROR, "norvadds: cannot read Cyclone DDS discovery for %s: %s",
                     target_.type.reader_name, dds_strretcode(reader));
        return false;
    }
    // Samples that arrived before this point are taken now, under the same mutex as listener
    // calls.
    take_all(reader);
    return true;
}

void DiscoveryFeed::on_data_available(dds_entity_t reader, void *feed) {
    static_cast<DiscoveryFeed *>(feed)->take_all(reader);
}

void DiscoveryFeed::take_all(dds_entity_t reader) {
    std::lock_guard lock(take_mutex_);
    void *samples[kTakeBatch];
    dds_sample_info_t infos[kTakeBatch];
    for (;;) {
        std::fill(std::begin(samples), std::end(samples), nullptr);
        // Taken samples leave the reader, so each discovery change is delivered once.
        const dds_return_t count = dds_take(reader, samples, infos, kTakeBatch, kTakeBatch);
        if (count <= 0) return;
        for (dds_return_t i = 0; i < count; ++i) deliver(samples[i], infos[i]);
        dds_return_loan(reader, samples, count);
        if (static_cast<std::size_t>(count) < kTakeBatch) return;
    }
}

void DiscoveryFeed::deliver(const void *sample, const dds_sample_info_t &info) {
    // A disposed or unregistered instance, or a sample without valid data, is delivered as a
    // removal.
    const bool alive = info.valid_data && info.instance_state == DDS_IST_ALIVE;
    switch (topic_) {
    case DiscoveryTopic::participant:
        deliver_participant(*static_cast<const dds_builtintopic_participant_t *>(sample), alive);
        break;
    case DiscoveryTopic::publication:
        deliver_endpoint<dds_PublicationBuiltinTopicData>(
            *static_cast<const dds_builtintopic_endpoint_t *>(sample), alive);
        break;
    case DiscoveryTopic::subscription:
        deliver_endpoint<dds_SubscriptionBuiltinTopicData>(
            *static_cast<const dds_builtintopic_endpoint_t *>(sample), alive);
        break;
    }
}

// The first unicast IPv4 address the participant announces; failing that, its first unicast
// IPv6 address.
void DiscoveryFeed::learn_host_address(const dds_builtintopic_participant_t &sample) {
    char *locators = nullptr;
    if (dds_qget_prop(sample.qos, kNetworkAddressesProperty, &locators)) {
        if (auto ipv4 = first_unicast_ipv4(locators)) addresses_.learn(sample.key.v, ipv4->data());
        else if (auto ipv6 = first_unicast_ipv6(locators)) addresses_.learn_ipv6(sample.key.v, ipv6->data());
    }
    dds_free(locators);
}

void DiscoveryFeed::deliver_participant(const dds_builtintopic_participant_t &sample, bool alive) {
    // The feed's own participant is never delivered.
    if (std::memcmp(sample.key.v, own_prefix_.data(), own_prefix_.size()) == 0) return;
    InstanceKey key = participant_key(sample.key);
    // Learning comes before label() and apply(), so a newly announced address already shapes the
    // label and the key.
    if (alive) learn_host_address(sample);
    const std::string host_label = addresses_.label(key.data());
    addresses_.apply(key.data());
    if (!alive) {
        // apply() has already rewritten the key with the known address. Only then is the address
        // forgotten, so the removal carries the same key as the earlier live samples.
        addresses_.left(sample.key.v);
        target_.deliver(nullptr, key.data());
        return;
    }
    dds_ParticipantBuiltinTopicData data;
    convert_participant(sample, key.data(), host_label, data);
    target_.deliver(&data, key.data());
}

template <typename Sample>
void DiscoveryFeed::deliver_endpoint(const dds_builtintopic_endpoint_t &sample, bool alive) {
    // Endpoints of the feed's own participant are skipped as well.
    if (std::memcmp(sample.key.v, own_prefix_.data(), own_prefix_.size()) == 0) return;
    InstanceKey key = endpoint_key(sample.key);
    addresses_.apply(key.data());
    if (!alive) {
        target_.deliver(nullptr, key.data());
        return;
    }
    // The owner's key is rewritten the same way as the participant feed's keys, so the two match.
    InstanceKey owner = participant_key(sample.participant_key);
    addresses_.apply(owner.data());
    OwnedSample<Sample> data;
    // The converter for the publication or subscription type is chosen at compile time by
    // EndpointConversion.
    EndpointConversion<Sample>::convert(sample, key.data(), owner.data(), data);
    target_.deliver(&data.data, key.data());
}

}  // namespace norvadds
