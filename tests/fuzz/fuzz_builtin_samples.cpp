// Cyclone DDS discovery samples built from the fuzz input (names of any length, any kind
// numbers, durations, octet sequences, partition lists and GUIDs) converted into the library's discovery layouts.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cyclone/builtin_samples.h"

namespace {

// Caps on what one input can generate: the length of each octet sequence, the length of each name,
// the partition count and the representation count.
constexpr size_t kMaxOctets = 1024;
constexpr size_t kMaxName = 1024;
constexpr size_t kMaxPartitions = 80;
constexpr size_t kMaxRepresentations = 40;

template <typename Kind>
Kind any_kind(FuzzedDataProvider &input) {
    // Eleven values, from -2 to 8 with negatives included, are cast to the enum without checking
    // that they name one of its members.
    return static_cast<Kind>(input.ConsumeIntegralInRange<int32_t>(-2, 8));
}

// Every policy present or not, each with values from the input.
dds_qos_t *make_qos(FuzzedDataProvider &input) {
    // A true first flag stands for an entity with no QoS at all, so the converters also meet a
    // null qos.
    if (input.ConsumeBool()) return nullptr;
    dds_qos_t *qos = dds_create_qos();
    // Each helper consumes input only when called, so the flag before a policy decides whether
    // that policy's values are read at all.
    auto duration = [&] { return input.ConsumeIntegral<dds_duration_t>(); };
    auto count = [&] { return input.ConsumeIntegral<int32_t>(); };
    auto flag = [&] { return input.ConsumeBool(); };
    auto octets = [&](void (*set)(dds_qos_t *, const void *, size_t)) {
        // Up to 1024 bytes are asked for, but a short input yields fewer. The setter gets the size
        // actually produced, with 0 allowed.
        std::vector<uint8_t> bytes = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, kMaxOctets));
        set(qos, bytes.data(), bytes.size());
    };
    if (flag()) dds_qset_durability(qos, any_kind<dds_durability_kind_t>(input));
    if (flag())
        dds_qset_durability_service(qos, duration(), any_kind<dds_history_kind_t>(input), count(),
                                    count(), count(), count());
    if (flag()) dds_qset_deadline(qos, duration());
    if (flag()) dds_qset_latency_budget(qos, duration());
    if (flag()) dds_qset_liveliness(qos, any_kind<dds_liveliness_kind_t>(input), duration());
    if (flag()) dds_qset_reliability(qos, any_kind<dds_reliability_kind_t>(input), duration());
    if (flag()) dds_qset_lifespan(qos, duration());
    if (flag()) dds_qset_ownership(qos, any_kind<dds_ownership_kind_t>(input));
    if (flag()) dds_qset_ownership_strength(qos, count());
    if (flag()) dds_qset_destination_order(qos, any_kind<dds_destination_order_kind_t>(input));
    if (flag())
        dds_qset_presentation(qos, any_kind<dds_presentation_access_scope_kind_t>(input), flag(),
                              flag());
    if (flag()) dds_qset_time_based_filter(qos, duration());
    if (flag())
        dds_qset_type_consistency(qos, any_kind<dds_type_consistency_kind_t>(input), flag(),
                                  flag(), flag(), flag(), flag());
    if (flag()) octets(dds_qset_userdata);
    if (flag()) octets(dds_qset_topicdata);
    if (flag()) octets(dds_qset_groupdata);
    if (flag()) {
        std::vector<dds_data_representation_id_t> ids;
        size_t length = input.ConsumeIntegralInRange<size_t>(0, kMaxRepresentations);
        // Distinct ids only: Cyclone's own setter reads out of bounds on repeated ids, and the
        // QoS of a discovered endpoint does not come through that setter.
        for (size_t i = 0; i < length; ++i) {
            dds_data_representation_id_t id = input.ConsumeIntegral<int16_t>();
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
        }
        // Draws 3, 3 and 5 leave {3, 5}, so the count handed over is 2, not the three draws.
        dds_qset_data_representation(qos, static_cast<uint32_t>(ids.size()), ids.data());
    }
    // The temporary string lives to the end of the full expression, so its text stays valid for
    // the whole setter call.
    if (flag()) dds_qset_entity_name(qos, input.ConsumeRandomLengthString(kMaxName).c_str());
    if (flag()) {
        // More names than the library keeps, of any bytes and length.
        std::vector<std::string> names(input.ConsumeIntegralInRange<size_t>(0, kMaxPartitions));
        for (std::string &name : names) name = input.ConsumeRandomLengthString(kMaxName);
        // Pointers are taken only after names is filled, and names is never resized, so each c_str
        // stays valid until dds_qset_partition returns. A count of 0 passes an empty array.
        std::vector<const char *> pointers;
        for (const std::string &name : names) pointers.push_back(name.c_str());
        dds_qset_partition(qos, static_cast<uint32_t>(pointers.size()), pointers.data());
    }
    return qos;
}

void fill_key(FuzzedDataProvider &input, unsigned char key[16]) {
    // When fewer than 16 bytes remain, resize pads with zeros, so every key byte is defined.
    std::vector<uint8_t> bytes = input.ConsumeBytes<uint8_t>(16);
    bytes.resize(16);
    std::memcpy(key, bytes.data(), 16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider input(data, size);
    unsigned char key[16], participant_key[16];
    fill_key(input, key);
    fill_key(input, participant_key);
    // Names as Cyclone hands them over: terminated, any bytes before that, or missing.
    std::string topic = input.ConsumeRandomLengthString(kMaxName);
    std::string type = input.ConsumeRandomLengthString(kMaxName);
    // Drawn apart from the text, so a topic's name can be null whatever its content.
    const bool topic_missing = input.ConsumeBool();
    // 0 converts a participant, 1 a publication and 2 a subscription.
    const int kind = input.ConsumeIntegralInRange(0, 2);
    // The QoS is drawn last; any bytes left after it go unused.
    dds_qos_t *qos = make_qos(input);

    if (kind == 0) {
        dds_builtintopic_participant_t in{};
        in.qos = qos;
        dds_ParticipantBuiltinTopicData out;
        norvadds::convert_participant(in, key, topic, out);  // any text as the host label
    } else {
        dds_builtintopic_endpoint_t in{};
        // The endpoint's key is both copied into the sample and passed on its own, next to the
        // participant key.
        std::memcpy(in.key.v, key, sizeof in.key.v);
        // std::string keeps its data terminated, and topic and type outlive the conversion call.
        in.topic_name = topic_missing ? nullptr : topic.data();
        in.type_name = type.data();
        in.qos = qos;
        if (kind == 1) {
            norvadds::OwnedSample<dds_PublicationBuiltinTopicData> out;
            norvadds::convert_publication(in, key, participant_key, out);
        } else {
            norvadds::OwnedSample<dds_SubscriptionBuiltinTopicData> out;
            norvadds::convert_subscription(in, key, participant_key, out);
        }
    }
    // Freed only after the converted sample's scope has closed at the end of its branch.
    dds_delete_qos(qos);
    return 0;
}
