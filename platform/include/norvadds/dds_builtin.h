/* Sample information and the three discovery (built-in topic) samples. */
#ifndef NORVADDS_DDS_BUILTIN_H
#define NORVADDS_DDS_BUILTIN_H

#include "norvadds/dds_qos.h"
#include "norvadds/endpoint_match.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Information delivered beside each sample. */
typedef struct dds_SampleInfo {
    uint32_t sample_state;
    uint32_t view_state;
    uint32_t instance_state;
    uint32_t reserved_12;
    dds_Time_t source_timestamp;
    dds_InstanceHandle_t instance_handle; /* the 16-byte key of the sample's instance */
    dds_InstanceHandle_t publication_handle;
    int32_t disposed_generation_count;
    int32_t no_writers_generation_count;
    int32_t sample_rank;
    int32_t generation_rank;
    int32_t absolute_generation_rank;
    dds_Boolean valid_data; /* nonzero when the sample carries data */
} dds_SampleInfo;

NORVADDS_PIN_SIZE(dds_SampleInfo, 64);
NORVADDS_PIN_OFFSET(dds_SampleInfo, instance_handle, 24);
NORVADDS_PIN_OFFSET(dds_SampleInfo, valid_data, 60);

#define dds_TOPIC_NAME_MAX 256
#define dds_TYPE_NAME_MAX 256

/* The key fields of a discovery sample (GUID prefix and entity id as three 32-bit words). */
typedef struct dds_BuiltinTopicKey_t {
    uint32_t value[3];
} dds_BuiltinTopicKey_t;

#define dds_ENTITY_NAME_MAX 256
#define dds_HOST_LABEL_MAX 64

/* Discovery of a participant. entity_name: the name the participant announces for itself, ""
   when it announces none. host_label: the text of the host address when it is not the IPv4
   address in bytes 0-3 of the key (a peer reachable only over IPv6), else "". Both are
   NUL-terminated within their arrays. */
typedef struct dds_ParticipantBuiltinTopicData {
    dds_BuiltinTopicKey_t key;
    dds_UserDataQosPolicy user_data;
    char entity_name[dds_ENTITY_NAME_MAX];
    char host_label[dds_HOST_LABEL_MAX];
} dds_ParticipantBuiltinTopicData;

NORVADDS_PIN_SIZE(dds_ParticipantBuiltinTopicData, 592);
NORVADDS_PIN_OFFSET(dds_ParticipantBuiltinTopicData, user_data.value, 12);
NORVADDS_PIN_OFFSET(dds_ParticipantBuiltinTopicData, user_data.size, 268);
NORVADDS_PIN_OFFSET(dds_ParticipantBuiltinTopicData, entity_name, 272);
NORVADDS_PIN_OFFSET(dds_ParticipantBuiltinTopicData, host_label, 528);

/* Discovery of a data writer. Names are NUL-terminated within their arrays; a longer name is
   delivered shortened (norvadds/full_names.h gives it in full). The representation sequence
   and the match info (partitions, keyed or keyless, type information:
   norvadds/endpoint_match.h; NULL when unknown) belong to the sample. */
typedef struct dds_PublicationBuiltinTopicData {
    dds_BuiltinTopicKey_t key;
    dds_BuiltinTopicKey_t participant_key;
    char topic_name[dds_TOPIC_NAME_MAX];
    char type_name[dds_TYPE_NAME_MAX];
    unsigned char reserved_536[8];
    dds_DurabilityQosPolicy durability;
    dds_DurabilityServiceQosPolicy durability_service;
    dds_DeadlineQosPolicy deadline;
    dds_LatencyBudgetQosPolicy latency_budget;
    dds_LivelinessQosPolicy liveliness;
    dds_ReliabilityQosPolicy reliability;
    dds_LifespanQosPolicy lifespan;
    dds_UserDataQosPolicy user_data;
    dds_OwnershipQosPolicy ownership;
    dds_OwnershipStrengthQosPolicy ownership_strength;
    dds_DestinationOrderQosPolicy destination_order;
    dds_PresentationQosPolicy presentation;
    dds_TopicDataQosPolicy topic_data;
    dds_GroupDataQosPolicy group_data;
    dds_EndpointMatchInfo *match_info;
    dds_DataRepresentationIdSeq *representation;
} dds_PublicationBuiltinTopicData;

NORVADDS_PIN_SIZE(dds_PublicationBuiltinTopicData, 1440);
NORVADDS_PIN_OFFSET(dds_PublicationBuiltinTopicData, topic_name, 24);
NORVADDS_PIN_OFFSET(dds_PublicationBuiltinTopicData, type_name, 280);
NORVADDS_PIN_OFFSET(dds_PublicationBuiltinTopicData, durability.kind, 544);
NORVADDS_PIN_OFFSET(dds_PublicationBuiltinTopicData, durability_service, 548);
NORVADDS_PIN_OFFSET(dds_PublicationBuiltinTopicData, deadline.period, 576);
NORVADDS_PIN_OFFSET(dds_PublicationBuiltinTopicData, latency_budget.duration, 584);
NORVADDS_PIN_OFFSET(dds_PublicationBuiltinTopicData, liveliness.kind, 592);
NORVADDS_PIN_OFFSET(dds_PublicationBuiltinTopicData, liveliness.lease_duration, 596);
NORVADDS_PIN_OFFSET(dds_PublicationBuiltinTopicData, reliability.kind, 604);
NORVADDS_PIN_OFFSET(dds_PublicationBuiltinTopicData, reliability.max_blocking_time, 608);
NORVADDS_PIN_OFFSET(dds_PublicationBuiltinTopicData, lifespan.duration, 616);
NORVADDS_PIN_OFFSET(dds_PublicationBuiltinTopicData, user_data, 624);
NORVADDS_PIN_OFFSET(dds_PublicationBuiltinTopicData, ownership.kind, 884);
NORVADDS_PIN_OFFSET(dds_PublicationBuiltinTopicData, ownership_strength.value, 888);
NORVADDS_PIN_OFFSET(dds_PublicationBuiltinTopicData, destination_order.kind, 892);
NORVADDS_PIN_OFFSET(dds_PublicationBuiltinTopicData, match_info, 1424);
NORVADDS_PIN_OFFSET(dds_PublicationBuiltinTopicData, representation, 1432);

/* Discovery of a data reader. Owns its representation sequence and match info as a
   publication does. */
typedef struct dds_SubscriptionBuiltinTopicData {
    dds_BuiltinTopicKey_t key;
    dds_BuiltinTopicKey_t participant_key;
    char topic_name[dds_TOPIC_NAME_MAX];
    char type_name[dds_TYPE_NAME_MAX];
    unsigned char reserved_536[8];
    dds_DurabilityQosPolicy durability;
    dds_DeadlineQosPolicy deadline;
    dds_LatencyBudgetQosPolicy latency_budget;
    dds_LivelinessQosPolicy liveliness;
    dds_ReliabilityQosPolicy reliability;
    dds_OwnershipQosPolicy ownership;
    dds_DestinationOrderQosPolicy destination_order;
    dds_UserDataQosPolicy user_data;
    dds_TimeBasedFilterQosPolicy time_based_filter;
    dds_PresentationQosPolicy presentation;
    dds_TopicDataQosPolicy topic_data;
    dds_GroupDataQosPolicy group_data;
    dds_EndpointMatchInfo *match_info;
    dds_DataRepresentationIdSeq *representation;
    dds_TypeConsistencyEnforcementQosPolicy type_consistency;
} dds_SubscriptionBuiltinTopicData;

NORVADDS_PIN_SIZE(dds_SubscriptionBuiltinTopicData, 1424);
NORVADDS_PIN_OFFSET(dds_SubscriptionBuiltinTopicData, topic_name, 24);
NORVADDS_PIN_OFFSET(dds_SubscriptionBuiltinTopicData, type_name, 280);
NORVADDS_PIN_OFFSET(dds_SubscriptionBuiltinTopicData, durability.kind, 544);
NORVADDS_PIN_OFFSET(dds_SubscriptionBuiltinTopicData, deadline.period, 548);
NORVADDS_PIN_OFFSET(dds_SubscriptionBuiltinTopicData, latency_budget.duration, 556);
NORVADDS_PIN_OFFSET(dds_SubscriptionBuiltinTopicData, liveliness.kind, 564);
NORVADDS_PIN_OFFSET(dds_SubscriptionBuiltinTopicData, liveliness.lease_duration, 568);
NORVADDS_PIN_OFFSET(dds_SubscriptionBuiltinTopicData, reliability.kind, 576);
NORVADDS_PIN_OFFSET(dds_SubscriptionBuiltinTopicData, reliability.max_blocking_time, 580);
NORVADDS_PIN_OFFSET(dds_SubscriptionBuiltinTopicData, ownership.kind, 588);
NORVADDS_PIN_OFFSET(dds_SubscriptionBuiltinTopicData, destination_order.kind, 592);
NORVADDS_PIN_OFFSET(dds_SubscriptionBuiltinTopicData, user_data, 596);
NORVADDS_PIN_OFFSET(dds_SubscriptionBuiltinTopicData, time_based_filter.minimum_separation, 856);
NORVADDS_PIN_OFFSET(dds_SubscriptionBuiltinTopicData, match_info, 1392);
NORVADDS_PIN_OFFSET(dds_SubscriptionBuiltinTopicData, representation, 1400);
NORVADDS_PIN_OFFSET(dds_SubscriptionBuiltinTopicData, type_consistency.kind, 1408);
NORVADDS_PIN_OFFSET(dds_SubscriptionBuiltinTopicData, type_consistency.ignore_sequence_bounds, 1412);
NORVADDS_PIN_OFFSET(dds_SubscriptionBuiltinTopicData, type_consistency.force_type_validation, 1416);

/* A sample of the DDS topic "ros_discovery_info", on which each ROS 2 participant publishes its
   node list (type "rmw_dds_common::msg::dds_::ParticipantEntitiesInfo_"): the bytes as they
   came from the network, the 4-byte encapsulation header first, not parsed (ROS 2 versions
   differ in the layout under the same type name). Owns its bytes. The sample's instance key
   is the writing participant's key (its GUID prefix, then four zero bytes), with the host
   address in bytes 0-3 as in every other key. */
typedef struct dds_SerializedSample {
    uint32_t length;
    unsigned char *data; /* length bytes, malloc'ed; NULL when length is 0 */
} dds_SerializedSample;

/* The longest serialized sample the library delivers; longer ones are dropped and logged. */
#define dds_SERIALIZED_SAMPLE_MAX (1024u * 1024u)

#ifdef __cplusplus
}
#endif

#endif
