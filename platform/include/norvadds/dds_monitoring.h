/* Samples of the monitoring topics: entity descriptions and periodic entity statistics.
   Statistics counters come in pairs: the running value, then its change since the previous
   statistics sample. */
#ifndef NORVADDS_DDS_MONITORING_H
#define NORVADDS_DDS_MONITORING_H

#include "norvadds/dds_qos.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Lays out, at fixed byte positions, the description samples of participants, writers and readers
   and the three per-entity statistics samples. Every sample starts with a 16-byte
   DDSMonitoring_EntityKey. Writer and reader descriptions add the key of their participant, which
   ties them to a participant description. Each statistics sample adds a timestamp after its key
   and builds its counters from the Count64, Count32 and DurationPair pairs below. The
   NORVADDS_PIN_SIZE and NORVADDS_PIN_OFFSET lines state the size and field offsets each struct is
   held to, and each reserved_N field is named for the byte offset at which it starts. */
#define DDSMonitoring_TYPE_HASH_SIZE 16

/* The 16-byte GUID of an entity: 12-byte prefix, then the 4-byte entity id. */
typedef struct DDSMonitoring_EntityKey {
    unsigned char value[16];
} DDSMonitoring_EntityKey;

/* domain_id takes 4 bytes right after the 16-byte key, so name_suffix sits at 16 + 4 = 20 and the
   QoS at 24, as the pins below require. */
typedef struct DDSMonitoring_DomainParticipantDescription {
    DDSMonitoring_EntityKey key;
    int32_t domain_id;
    uint32_t name_suffix; /* shown after the participant's name, for example a process id */
    dds_DomainParticipantQos qos;
} DDSMonitoring_DomainParticipantDescription;

NORVADDS_PIN_OFFSET(DDSMonitoring_DomainParticipantDescription, name_suffix, 20);
NORVADDS_PIN_OFFSET(DDSMonitoring_DomainParticipantDescription, qos, 24);

/* Texts are NUL-terminated and may be absent (NULL); they belong to the sample. */
typedef struct DDSMonitoring_DataWriterDescription {
    DDSMonitoring_EntityKey key;
    DDSMonitoring_EntityKey participant_key;
    /* The 24 reserved bytes fill offsets 32 to 55, so type_name starts at 56 and topic_name at 64;
       each text pointer therefore takes 8 bytes where these pins hold. */
    unsigned char reserved_32[24];
    char *type_name;
    char *topic_name;
    /* typehash fills offsets 72 to 87, so metastring starts at 88 and reserved_96 follows its 8
       bytes. */
    unsigned char typehash[DDSMonitoring_TYPE_HASH_SIZE];
    char *metastring;
    unsigned char reserved_96[16];
    dds_DataWriterQos qos;
} DDSMonitoring_DataWriterDescription;

NORVADDS_PIN_OFFSET(DDSMonitoring_DataWriterDescription, type_name, 56);
NORVADDS_PIN_OFFSET(DDSMonitoring_DataWriterDescription, topic_name, 64);
NORVADDS_PIN_OFFSET(DDSMonitoring_DataWriterDescription, typehash, 72);
NORVADDS_PIN_OFFSET(DDSMonitoring_DataWriterDescription, metastring, 88);
NORVADDS_PIN_OFFSET(DDSMonitoring_DataWriterDescription, qos, 112);

typedef struct DDSMonitoring_DataReaderDescription {
    DDSMonitoring_EntityKey key;
    DDSMonitoring_EntityKey participant_key;
    /* Eight reserved bytes more than in the writer description, so each later field sits 8 bytes
       further on: type_name at 64 rather than 56, qos at 120 rather than 112. */
    unsigned char reserved_32[32];
    char *type_name;
    char *topic_name;
    unsigned char typehash[DDSMonitoring_TYPE_HASH_SIZE];
    char *metastring;
    unsigned char reserved_104[16];
    dds_DataReaderQos qos;
} DDSMonitoring_DataReaderDescription;

NORVADDS_PIN_OFFSET(DDSMonitoring_DataReaderDescription, type_name, 64);
NORVADDS_PIN_OFFSET(DDSMonitoring_DataReaderDescription, topic_name, 72);
NORVADDS_PIN_OFFSET(DDSMonitoring_DataReaderDescription, typehash, 80);
NORVADDS_PIN_OFFSET(DDSMonitoring_DataReaderDescription, metastring, 96);
NORVADDS_PIN_OFFSET(DDSMonitoring_DataReaderDescription, qos, 120);

/* Counter pairs: running value and its change since the previous statistics sample. */
typedef struct DDSMonitoring_Count64 {
    /* For example, a counter whose running value is 120 in one statistics sample and was 100 in
       the previous one carries value 120 and change 20. */
    uint64_t value;
    uint64_t change;
} DDSMonitoring_Count64;

/* Signed 32-bit values, unlike the unsigned Count64; the pair takes 8 bytes, which the status
   offsets below count on. */
typedef struct DDSMonitoring_Count32 {
    int32_t value;
    int32_t change;
} DDSMonitoring_Count32;

/* The pair is 16 bytes: user_cpu_time at 24 has its change at 24 + 8 = 32, so a dds_Duration_t
   takes 8 bytes here. */
typedef struct DDSMonitoring_DurationPair {
    dds_Duration_t value;
    dds_Duration_t change;
} DDSMonitoring_DurationPair;

/* Layout: key at 0, timestamp at 16, the two CPU-time pairs at 24 and 40, reserved_56,
   total_memory_bytes at 64, then four 16-byte counter pairs from 72 to 135, giving the pinned size
   136. */
typedef struct DDSMonitoring_SimpleDomainParticipantEntityStatistics {
    DDSMonitoring_EntityKey key;
    dds_Time_t timestamp;
    DDSMonitoring_DurationPair user_cpu_time;
    DDSMonitoring_DurationPair kernel_cpu_time;
    uint64_t reserved_56;
    uint64_t total_memory_bytes;
    DDSMonitoring_Count64 sent_sample_count;
    DDSMonitoring_Count64 sent_sample_bytes;
    DDSMonitoring_Count64 recv_sample_count;
    DDSMonitoring_Count64 recv_sample_bytes;
} DDSMonitoring_SimpleDomainParticipantEntityStatistics;

NORVADDS_PIN_SIZE(DDSMonitoring_SimpleDomainParticipantEntityStatistics, 136);
NORVADDS_PIN_OFFSET(DDSMonitoring_SimpleDomainParticipantEntityStatistics, user_cpu_time, 24);
NORVADDS_PIN_OFFSET(DDSMonitoring_SimpleDomainParticipantEntityStatistics, user_cpu_time.change, 32);
NORVADDS_PIN_OFFSET(DDSMonitoring_SimpleDomainParticipantEntityStatistics, kernel_cpu_time, 40);
NORVADDS_PIN_OFFSET(DDSMonitoring_SimpleDomainParticipantEntityStatistics, total_memory_bytes, 64);
NORVADDS_PIN_OFFSET(DDSMonitoring_SimpleDomainParticipantEntityStatistics, sent_sample_count, 72);
NORVADDS_PIN_OFFSET(DDSMonitoring_SimpleDomainParticipantEntityStatistics, sent_sample_bytes, 88);
NORVADDS_PIN_OFFSET(DDSMonitoring_SimpleDomainParticipantEntityStatistics, recv_sample_count, 104);
NORVADDS_PIN_OFFSET(DDSMonitoring_SimpleDomainParticipantEntityStatistics, recv_sample_bytes, 120);

/* Unlike a Count32 pair this status is 12 bytes, two totals and the last policy id, so the field
   after it in the writer statistics starts at 72 + 12 = 84, not at a multiple of 8. */
typedef struct DDSMonitoring_OfferedIncompatibleQos {
    int32_t total_count;
    int32_t total_count_change;
    int32_t last_policy_id;
} DDSMonitoring_OfferedIncompatibleQos;

typedef struct DDSMonitoring_PublicationMatched {
    DDSMonitoring_Count32 total_count;
    DDSMonitoring_Count32 current_count;
} DDSMonitoring_PublicationMatched;

/* Offsets add up as key and timestamp to 24, two 16-byte counters to 56, two 8-byte statuses to
   72, the 12-byte incompatible-QoS status to 84, the 16-byte matched status to 100, and
   reserved_100 to the pinned size 104. */
typedef struct DDSMonitoring_SimpleDataWriterEntityStatistics {
    DDSMonitoring_EntityKey key;
    dds_Time_t timestamp;
    DDSMonitoring_Count64 sent_sample_count;
    DDSMonitoring_Count64 sent_sample_bytes;
    DDSMonitoring_Count32 liveliness_lost_status;
    DDSMonitoring_Count32 offered_deadline_missed_status;
    DDSMonitoring_OfferedIncompatibleQos offered_incompatible_qos_status;
    DDSMonitoring_PublicationMatched publication_matched_status;
    uint32_t reserved_100;
} DDSMonitoring_SimpleDataWriterEntityStatistics;

NORVADDS_PIN_SIZE(DDSMonitoring_SimpleDataWriterEntityStatistics, 104);
NORVADDS_PIN_OFFSET(DDSMonitoring_SimpleDataWriterEntityStatistics, sent_sample_count, 24);
NORVADDS_PIN_OFFSET(DDSMonitoring_SimpleDataWriterEntityStatistics, sent_sample_bytes, 40);
NORVADDS_PIN_OFFSET(DDSMonitoring_SimpleDataWriterEntityStatistics, liveliness_lost_status, 56);
NORVADDS_PIN_OFFSET(DDSMonitoring_SimpleDataWriterEntityStatistics, offered_deadline_missed_status, 64);
NORVADDS_PIN_OFFSET(DDSMonitoring_SimpleDataWriterEntityStatistics, offered_incompatible_qos_status, 72);
NORVADDS_PIN_OFFSET(DDSMonitoring_SimpleDataWriterEntityStatistics,
                    offered_incompatible_qos_status.last_policy_id, 80);
NORVADDS_PIN_OFFSET(DDSMonitoring_SimpleDataWriterEntityStatistics,
                    publication_matched_status.total_count, 84);
NORVADDS_PIN_OFFSET(DDSMonitoring_SimpleDataWriterEntityStatistics,
                    publication_matched_status.current_count, 92);

/* last_reason: 0 NOT_REJECTED, 1 REJECTED_BY_INSTANCES_LIMIT, 2 REJECTED_BY_SAMPLES_LIMIT,
   3 REJECTED_BY_SAMPLES_PER_INSTANCE_LIMIT. */
typedef struct DDSMonitoring_SampleRejected {
    int32_t total_count;
    int32_t total_count_change;
    int32_t last_reason;
} DDSMonitoring_SampleRejected;

typedef struct DDSMonitoring_LivelinessChanged {
    DDSMonitoring_Count32 alive_count;
    DDSMonitoring_Count32 not_alive_count;
} DDSMonitoring_LivelinessChanged;

typedef struct DDSMonitoring_RequestedIncompatibleQos {
    int32_t total_count;
    int32_t total_count_change;
    uint32_t last_policy_id;
} DDSMonitoring_RequestedIncompatibleQos;

/* The pair and reserved make this 12 bytes, so subscription_matched_status in the reader
   statistics starts at 104 + 12 = 116. */
typedef struct DDSMonitoring_SampleLost {
    DDSMonitoring_Count32 total_count;
    uint32_t reserved;
} DDSMonitoring_SampleLost;

typedef struct DDSMonitoring_SubscriptionMatched {
    DDSMonitoring_Count32 total_count;
    DDSMonitoring_Count32 current_count;
} DDSMonitoring_SubscriptionMatched;

/* From offset 24: two counters to 56, the 12-byte rejected status to 68, liveliness pairs at 68
   and 76, the deadline pair at 84, the 12-byte incompatible-QoS status at 92, the 12-byte lost
   status at 104, matched pairs at 116 and 124, and reserved_132 ending at the pinned 136. */
typedef struct DDSMonitoring_SimpleDataReaderEntityStatistics {
    DDSMonitoring_EntityKey key;
    dds_Time_t timestamp;
    DDSMonitoring_Count64 recv_sample_count;
    DDSMonitoring_Count64 recv_sample_bytes;
    DDSMonitoring_SampleRejected sample_rejected_status;
    DDSMonitoring_LivelinessChanged liveliness_changed_status;
    DDSMonitoring_Count32 requested_deadline_missed_status;
    DDSMonitoring_RequestedIncompatibleQos requested_incompatible_qos_status;
    DDSMonitoring_SampleLost sample_lost_status;
    DDSMonitoring_SubscriptionMatched subscription_matched_status;
    uint32_t reserved_132;
} DDSMonitoring_SimpleDataReaderEntityStatistics;

NORVADDS_PIN_SIZE(DDSMonitoring_SimpleDataReaderEntityStatistics, 136);
NORVADDS_PIN_OFFSET(DDSMonitoring_SimpleDataReaderEntityStatistics, recv_sample_count, 24);
NORVADDS_PIN_OFFSET(DDSMonitoring_SimpleDataReaderEntityStatistics, recv_sample_bytes, 40);
NORVADDS_PIN_OFFSET(DDSMonitoring_SimpleDataReaderEntityStatistics, sample_rejected_status, 56);
NORVADDS_PIN_OFFSET(DDSMonitoring_SimpleDataReaderEntityStatistics,
                    sample_rejected_status.last_reason, 64);
NORVADDS_PIN_OFFSET(DDSMonitoring_SimpleDataReaderEntityStatistics,
                    liveliness_changed_status.alive_count, 68);
NORVADDS_PIN_OFFSET(DDSMonitoring_SimpleDataReaderEntityStatistics,
                    liveliness_changed_status.not_alive_count, 76);
NORVADDS_PIN_OFFSET(DDSMonitoring_SimpleDataReaderEntityStatistics,
                    requested_deadline_missed_status, 84);
NORVADDS_PIN_OFFSET(DDSMonitoring_SimpleDataReaderEntityStatistics,
                    requested_incompatible_qos_status, 92);
NORVADDS_PIN_OFFSET(DDSMonitoring_SimpleDataReaderEntityStatistics,
                    requested_incompatible_qos_status.last_policy_id, 100);
NORVADDS_PIN_OFFSET(DDSMonitoring_SimpleDataReaderEntityStatistics, sample_lost_status, 104);
NORVADDS_PIN_OFFSET(DDSMonitoring_SimpleDataReaderEntityStatistics,
                    subscription_matched_status.total_count, 116);
NORVADDS_PIN_OFFSET(DDSMonitoring_SimpleDataReaderEntityStatistics,
                    subscription_matched_status.current_count, 124);

#ifdef __cplusplus
}
#endif

#endif
