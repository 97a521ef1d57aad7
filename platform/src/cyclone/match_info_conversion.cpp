/*
 * Builds a match info from a Cyclone writer or reader discovery sample. It copies the partition
 * names out of the sample's QoS and reads keyed or keyless from the kind byte that ends the GUID.
 * It also records whether type information came with the sample.
 */
#include "match_info_conversion.h"

namespace norvadds {

namespace {

// RTPS entity kinds without the two high bits.
constexpr uint8_t kKindBits = 0x3f;
// Example: a kind byte 0xC2 masks to 0x02, so it is a keyed writer whatever its two high bits say.
constexpr uint8_t kWriterWithKey = 0x02;
constexpr uint8_t kWriterNoKey = 0x03;
constexpr uint8_t kReaderNoKey = 0x04;
constexpr uint8_t kReaderWithKey = 0x07;

void read_partitions(const dds_qos_t *qos, dds_EndpointMatchInfo *info) {
    for (const std::string &name : partition_names(qos)) dds_EndpointMatchInfo_add_partition(info, name.c_str());
}

// A Cyclone DDS built without type discovery does not tell.
dds_TypeInformationKind type_information_of(const dds_builtintopic_endpoint_t &in) {
#ifdef DDS_HAS_TYPE_DISCOVERY
    const dds_typeinfo_t *type_info = nullptr;
    // The call only reads the sample; it takes a pointer to a mutable one.
    auto *endpoint = const_cast<dds_builtintopic_endpoint_t *>(&in);
    // If the call fails, the answer is unknown; if it succeeds with a null pointer, the endpoint
    // sent no type information.
    if (dds_builtintopic_get_endpoint_type_info(endpoint, &type_info) != DDS_RETCODE_OK)
        return dds_TYPE_INFORMATION_UNKNOWN;
    return type_info != nullptr ? dds_TYPE_INFORMATION_ANNOUNCED : dds_TYPE_INFORMATION_ABSENT;
#else
    (void)in;
    return dds_TYPE_INFORMATION_UNKNOWN;
#endif
}

}  // namespace

std::vector<std::string> partition_names(const dds_qos_t *qos) {
    std::vector<std::string> partitions;
    uint32_t count = 0;
    char **names = nullptr;
    // No QoS, or a QoS without a partition policy, gives an empty list; otherwise Cyclone
    // allocates each name and the array, and both are freed here after copying.
    if (qos == nullptr || !dds_qget_partition(qos, &count, &names)) return partitions;
    for (uint32_t i = 0; i < count; ++i) {
        if (names[i] != nullptr) partitions.emplace_back(names[i]);
        dds_free(names[i]);
    }
    dds_free(names);
    return partitions;
}

dds_TopicKeyKind key_kind_of_entity(uint8_t entity_kind) {
    switch (entity_kind & kKindBits) {
    case kWriterWithKey:
    case kReaderWithKey: return dds_TOPIC_WITH_KEY;
    case kWriterNoKey:
    case kReaderNoKey: return dds_TOPIC_NO_KEY;
    default: return dds_TOPIC_KEY_UNKNOWN;
    }
}

dds_EndpointMatchInfo *read_match_info(const dds_builtintopic_endpoint_t &in) {
    dds_EndpointMatchInfo *info = dds_EndpointMatchInfo_create();
    if (info == nullptr) return nullptr;
    read_partitions(in.qos, info);
    // The entity kind is the last byte of the 16-byte GUID key.
    dds_EndpointMatchInfo_set_key_kind(info, key_kind_of_entity(in.key.v[sizeof in.key.v - 1]));
    dds_EndpointMatchInfo_set_type_information(info, type_information_of(in));
    return info;
}

}  // namespace norvadds
