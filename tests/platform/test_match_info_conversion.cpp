// What matching depends on, read from Cyclone DDS discovery samples of writers and readers: keyed
// or keyless from every entity kind a GUID may carry, partitions bounded as the network may send
// them, and type information absent from a QoS without it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <norvadds/full_names.h>

#include "cyclone/match_info_conversion.h"

namespace {

// The info read from an endpoint with this GUID entity kind and QoS.
dds_EndpointMatchInfo *read(uint8_t entity_kind, const dds_qos_t *qos) {
    dds_builtintopic_endpoint_t endpoint{};
    endpoint.key.v[15] = entity_kind;
    endpoint.qos = const_cast<dds_qos_t *>(qos);
    return norvadds::read_match_info(endpoint);
}

TEST(MatchInfoConversion, KeyedOrKeylessFromTheEntityKind) {
    const struct {
        uint8_t kind;
        dds_TopicKeyKind expected;
    } cases[] = {
        {0x02, dds_TOPIC_WITH_KEY}, {0x07, dds_TOPIC_WITH_KEY},  // user-defined writer, reader
        {0x03, dds_TOPIC_NO_KEY},   {0x04, dds_TOPIC_NO_KEY},
        {0xc2, dds_TOPIC_WITH_KEY}, {0xc7, dds_TOPIC_WITH_KEY},  // built-in
        {0xc3, dds_TOPIC_NO_KEY},   {0xc4, dds_TOPIC_NO_KEY},
        {0x42, dds_TOPIC_WITH_KEY}, {0x44, dds_TOPIC_NO_KEY},    // vendor-specific
        {0x01, dds_TOPIC_KEY_UNKNOWN}, {0xc1, dds_TOPIC_KEY_UNKNOWN},  // participants
        {0x00, dds_TOPIC_KEY_UNKNOWN}, {0x05, dds_TOPIC_KEY_UNKNOWN}, {0x0a, dds_TOPIC_KEY_UNKNOWN},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        EXPECT_EQ(norvadds::key_kind_of_entity(c.kind), c.expected);
        dds_EndpointMatchInfo *info = read(c.kind, nullptr);
        EXPECT_EQ(dds_EndpointMatchInfo_key_kind(info), c.expected);
        dds_EndpointMatchInfo_delete(info);
    }
}

TEST(MatchInfoConversion, NoPartitionPolicyAndNoTypeInformation) {
    dds_qos_t *qos = dds_create_qos();
    for (const dds_qos_t *announced : {static_cast<const dds_qos_t *>(nullptr), static_cast<const dds_qos_t *>(qos)}) {
        dds_EndpointMatchInfo *info = read(0x02, announced);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(dds_EndpointMatchInfo_partition_count(info), 0u) << "the default partition";
        EXPECT_EQ(dds_EndpointMatchInfo_partitions_omitted(info), 0u);
        EXPECT_NE(dds_EndpointMatchInfo_type_information(info), dds_TYPE_INFORMATION_ANNOUNCED);
        dds_EndpointMatchInfo_delete(info);
    }
    dds_delete_qos(qos);
}

// Many names, a long one and bytes that are not UTF-8: the first 64 kept as sent (the long one
// shortened with its full name remembered), the rest counted.
TEST(MatchInfoConversion, PartitionsAreBounded) {
    const std::string long_name(1000, 'L');
    std::vector<std::string> names = {"a", "b*", "", "bad\xff\xfe", long_name};
    while (names.size() < dds_PARTITION_NAMES_MAX + 10) names.push_back("p" + std::to_string(names.size()));
    std::vector<const char *> pointers;
    for (const std::string &name : names) pointers.push_back(name.c_str());
    dds_qos_t *qos = dds_create_qos();
    dds_qset_partition(qos, static_cast<uint32_t>(pointers.size()), pointers.data());

    dds_EndpointMatchInfo *info = read(0x03, qos);
    dds_delete_qos(qos);
    ASSERT_EQ(dds_EndpointMatchInfo_partition_count(info), static_cast<uint32_t>(dds_PARTITION_NAMES_MAX));
    EXPECT_EQ(dds_EndpointMatchInfo_partitions_omitted(info), 10u);
    EXPECT_STREQ(dds_EndpointMatchInfo_partition(info, 0), "a");
    EXPECT_STREQ(dds_EndpointMatchInfo_partition(info, 1), "b*");
    EXPECT_STREQ(dds_EndpointMatchInfo_partition(info, 2), "");
    EXPECT_STREQ(dds_EndpointMatchInfo_partition(info, 3), "bad\xff\xfe");
    const char *shortened = dds_EndpointMatchInfo_partition(info, 4);
    EXPECT_LE(std::string(shortened).size(), 255u);
    EXPECT_EQ(norvadds_full_name(shortened), long_name);
    EXPECT_STREQ(dds_EndpointMatchInfo_partition(info, dds_PARTITION_NAMES_MAX - 1), "p63");
    EXPECT_EQ(dds_EndpointMatchInfo_partition(info, dds_PARTITION_NAMES_MAX), nullptr);

    dds_EndpointMatchInfo *copy = dds_EndpointMatchInfo_clone(info);
    dds_EndpointMatchInfo_delete(info);
    EXPECT_STREQ(dds_EndpointMatchInfo_partition(copy, 1), "b*");
    EXPECT_EQ(dds_EndpointMatchInfo_partitions_omitted(copy), 10u);
    EXPECT_EQ(dds_EndpointMatchInfo_key_kind(copy), dds_TOPIC_NO_KEY);
    dds_EndpointMatchInfo_delete(copy);
}

}  // namespace
