#include "endpoint_facts.h"

#include <cstring>

#include "orrery_log.h"
#include "orrery_logger.h"
#include "ros_type_hash.h"
#include "user_data_items.h"

namespace {

// The entity kind in the key's last byte: its low six bits say keyed or keyless (the two high
// bits mark built-in and vendor entities).
dds_TopicKeyKind key_kind_of(const DDS_EntityKey_t &key) {
    switch (key.value[15] & 0x3f) {
    case 0x02:  // writer with key
    case 0x07:  // reader with key
        return dds_TOPIC_WITH_KEY;
    case 0x03:  // writer without key
    case 0x04:  // reader without key
        return dds_TOPIC_NO_KEY;
    default: return dds_TOPIC_KEY_UNKNOWN;
    }
}

std::vector<dds_DataRepresentationId_t> representations_of(const dds_DataRepresentationIdSeq *sequence) {
    std::vector<dds_DataRepresentationId_t> ids;
    for (uint32_t i = 0; i < dds_DataRepresentationIdSeq_length(sequence); ++i)
        ids.push_back(dds_DataRepresentationIdSeq_get(sequence, i));
    return ids;
}

// The ROS 2 type hash of the user data's "typehash=" item; a malformed one is no hash, logged at
// verbose level only: the endpoint matches as before.
std::string announced_ros_type_hash(const dds_UserDataQosPolicy &user_data, const DDS_EntityKey_t &key) {
    const UserDataItems items = user_data_items(user_data);
    if (items.count("typehash") == 0) return "";
    std::string hash = ros_type_hash(user_data_item(items, "typehash"));
    if (hash.empty())
        ORRERY_LOG_WRITE(ORRERY_LOG.load(), ORRERY_LOG_VERBOSE,
                         "Monitor Endpoint %s announces a typehash that is not RIHS01_ and 64 hex digits: ignored",
                         entity_key_text(key).c_str());
    return hash;
}

// What writers and readers announce alike.
template <typename Sample>
EndpointFacts common_facts(const Sample &sample, const DDS_EntityKey_t &key) {
    EndpointFacts facts;
    facts.topic.assign(sample.topic_name, strnlen(sample.topic_name, sizeof sample.topic_name));
    facts.type.assign(sample.type_name, strnlen(sample.type_name, sizeof sample.type_name));
    facts.match.update(sample.match_info);
    if (facts.match.key_kind == dds_TOPIC_KEY_UNKNOWN) facts.match.key_kind = key_kind_of(key);
    facts.reliability = sample.reliability.kind;
    facts.durability = sample.durability.kind;
    facts.deadline = sample.deadline.period;
    facts.latency_budget = sample.latency_budget.duration;
    facts.liveliness = sample.liveliness.kind;
    facts.lease_duration = sample.liveliness.lease_duration;
    facts.ownership = sample.ownership.kind;
    facts.destination_order = sample.destination_order.kind;
    facts.presentation = sample.presentation;
    facts.representations = representations_of(sample.representation);
    facts.ros_type_hash = announced_ros_type_hash(sample.user_data, key);
    return facts;
}

}  // namespace

EndpointFacts endpoint_facts(const dds_PublicationBuiltinTopicData &sample, const DDS_EntityKey_t &key) {
    return common_facts(sample, key);
}

EndpointFacts endpoint_facts(const dds_SubscriptionBuiltinTopicData &sample, const DDS_EntityKey_t &key) {
    return common_facts(sample, key);
}

bool ros_type_hashes_differ(const EndpointFacts &a, const EndpointFacts &b) {
    return !a.ros_type_hash.empty() && !b.ros_type_hash.empty() && a.ros_type_hash != b.ros_type_hash;
}
