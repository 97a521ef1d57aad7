/*
 * Fills the library's discovery sample layouts from Cyclone DDS discovery data. Participants get
 * their key, user data, entity name and host label. Writers and readers share their topic fields
 * through convert_endpoint_common, then add the QoS only their side carries. Texts are cut to
 * their fixed arrays and always terminated.
 */
#include "builtin_samples.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "long_names.h"
#include "match_info_conversion.h"
#include "qos_conversion.h"

namespace norvadds {

namespace {

// Copies text, which fits, into the field and terminates it.
template <std::size_t Size>
void copy_fitting(char (&out)[Size], const std::string &text) {
    // Takes at most Size - 1 bytes so the terminator always fits; a longer text is cut, not turned
    // down.
    const std::size_t length = std::min(text.size(), Size - 1);
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
}

// Topic fields shared by writers and readers. The sample's key fields: the endpoint's is the
// last 12 bytes of its instance key, its participant's the first 12 bytes of the participant's.
template <typename Sample>
void convert_endpoint_common(const dds_builtintopic_endpoint_t &in, const unsigned char key[16],
                             const unsigned char participant_key[16], Sample &out) {
    std::memcpy(out.key.value, key + 4, sizeof out.key.value);
    std::memcpy(out.participant_key.value, participant_key, sizeof out.participant_key.value);
    copy_fitting(out.topic_name, fitted_name(in.topic_name));
    copy_fitting(out.type_name, fitted_name(in.type_name));
    read_durability(in.qos, out.durability);
    read_deadline(in.qos, out.deadline);
    read_latency_budget(in.qos, out.latency_budget);
    read_liveliness(in.qos, out.liveliness);
    read_ownership(in.qos, out.ownership);
    read_destination_order(in.qos, out.destination_order);
    read_user_data(in.qos, out.user_data);
    read_presentation(in.qos, out.presentation);
    read_topic_data(in.qos, out.topic_data);
    read_group_data(in.qos, out.group_data);
    out.representation = read_representation(in.qos);
    out.match_info = read_match_info(in);
}

}  // namespace

void convert_participant(const dds_builtintopic_participant_t &in, const unsigned char key[16],
                         const std::string &host_label, dds_ParticipantBuiltinTopicData &out) {
    // Zeroes every field first, so any field not set below, including an absent entity name, reads
    // as empty.
    out = {};
    std::memcpy(out.key.value, key, sizeof out.key.value);
    read_user_data(in.qos, out.user_data);
    char *entity_name = nullptr;
    // The entity name is optional in the QoS. When it is absent, the field stays empty from the
    // zeroing above, and dds_free still runs on whatever dds_qget_entity_name left in entity_name.
    if (dds_qget_entity_name(in.qos, &entity_name) && entity_name != nullptr)
        copy_fitting(out.entity_name, utf8_prefix(entity_name, sizeof out.entity_name - 1));
    dds_free(entity_name);
    copy_fitting(out.host_label, utf8_prefix(host_label, sizeof out.host_label - 1));
}

void convert_publication(const dds_builtintopic_endpoint_t &in, const unsigned char key[16],
                         const unsigned char participant_key[16],
                         OwnedSample<dds_PublicationBuiltinTopicData> &out) {
    dds_PublicationBuiltinTopicData &data = out.data;
    // The shared topic fields come first; the writer-side QoS is then added to the same data,
    // whose sequences OwnedSample releases.
    convert_endpoint_common(in, key, participant_key, data);
    read_durability_service(in.qos, data.durability_service);
    // The kind passed is each side's DDS default: reliable for writers here, best effort for
    // readers below.
    read_reliability(in.qos, dds_RELIABLE_RELIABILITY_QOS, data.reliability);
    read_lifespan(in.qos, data.lifespan);
    read_ownership_strength(in.qos, data.ownership_strength);
}

void convert_subscription(const dds_builtintopic_endpoint_t &in, const unsigned char key[16],
                          const unsigned char participant_key[16],
                          OwnedSample<dds_SubscriptionBuiltinTopicData> &out) {
    dds_SubscriptionBuiltinTopicData &data = out.data;
    // Adds only reader-side QoS, time-based filter and type consistency, which writers do not
    // carry.
    convert_endpoint_common(in, key, participant_key, data);
    read_reliability(in.qos, dds_BEST_EFFORT_RELIABILITY_QOS, data.reliability);
    read_time_based_filter(in.qos, data.time_based_filter);
    read_type_consistency(in.qos, data.type_consistency);
}

}  // namespace norvadds
