/* QoS policies and the participant, writer and reader QoS structures. Offsets and sizes are
   fixed: applications and the monitoring topics exchange these structures by layout. */
#ifndef NORVADDS_DDS_QOS_H
#define NORVADDS_DDS_QOS_H

#include "norvadds/dds_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A sequence of data representation identifiers, allocated by the library. */
typedef struct dds_DataRepresentationIdSeq {
    /* Each identifier in buffer is an int16_t dds_DataRepresentationId_t, such as
       dds_XCDR2_DATA_REPRESENTATION. On the pinned 64-bit target the struct is 16 bytes: two
       4-byte counts, then an 8-byte pointer. */
    uint32_t length;
    uint32_t maximum;
    dds_DataRepresentationId_t *buffer;
} dds_DataRepresentationIdSeq;

/* value holds up to 256 bytes. size follows at offset 256, which is already 4-aligned, so the
   policy is 260 bytes with no padding, as pinned below. */
#define dds_USER_DATA_MAX 256
typedef struct dds_UserDataQosPolicy {
    unsigned char value[dds_USER_DATA_MAX];
    uint32_t size;
} dds_UserDataQosPolicy;
/* Topic data and group data reuse the user-data layout, so all three share the same 260-byte shape
   and the same dds_USER_DATA_MAX limit. */
typedef dds_UserDataQosPolicy dds_TopicDataQosPolicy;
typedef dds_UserDataQosPolicy dds_GroupDataQosPolicy;

typedef struct dds_EntityFactoryQosPolicy {
    /* dds_Boolean is a uint8_t, so this policy is one byte; in the participant QoS it sits at
       offset 260, right after user_data. */
    dds_Boolean autoenable_created_entities;
} dds_EntityFactoryQosPolicy;

typedef struct dds_DurabilityQosPolicy {
    /* The kind is an int32_t rather than the enum type, so its width is 4 bytes in every QoS
       layout. Its values come from dds_DurabilityQosPolicyKind, where 0 is volatile. */
    int32_t kind; /* dds_DurabilityQosPolicyKind */
} dds_DurabilityQosPolicy;

typedef struct dds_DurabilityServiceQosPolicy {
    /* dds_Duration_t is two 32-bit fields, so every member here is 4-byte aligned and the policy
       is 8 + 5 × 4 = 28 bytes with no padding. */
    dds_Duration_t service_cleanup_delay;
    int32_t history_kind; /* dds_HistoryQosPolicyKind */
    int32_t history_depth;
    int32_t max_samples;
    int32_t max_instances;
    int32_t max_samples_per_instance;
} dds_DurabilityServiceQosPolicy;

typedef struct dds_DeadlineQosPolicy {
    dds_Duration_t period;
} dds_DeadlineQosPolicy;

typedef struct dds_LatencyBudgetQosPolicy {
    dds_Duration_t duration;
} dds_LatencyBudgetQosPolicy;

typedef struct dds_LivelinessQosPolicy {
    int32_t kind; /* dds_LivelinessQosPolicyKind */
    dds_Duration_t lease_duration;
} dds_LivelinessQosPolicy;

/* dds_ReliabilityQosPolicyKind starts at 1, so a zero-filled QoS holds no valid reliability kind
   until kind is set. A 4-byte kind plus an 8-byte duration makes 12 bytes. */
typedef struct dds_ReliabilityQosPolicy {
    int32_t kind; /* dds_ReliabilityQosPolicyKind */
    dds_Duration_t max_blocking_time;
} dds_ReliabilityQosPolicy;

typedef struct dds_DestinationOrderQosPolicy {
    int32_t kind; /* dds_DestinationOrderQosPolicyKind */
} dds_DestinationOrderQosPolicy;

typedef struct dds_HistoryQosPolicy {
    int32_t kind; /* dds_HistoryQosPolicyKind */
    int32_t depth;
} dds_HistoryQosPolicy;

/* For each of these counts, dds_LENGTH_UNLIMITED (-1) is the value of an unlimited limit. */
typedef struct dds_ResourceLimitsQosPolicy {
    int32_t max_samples;
    int32_t max_instances;
    int32_t max_samples_per_instance;
} dds_ResourceLimitsQosPolicy;

typedef struct dds_TransportPriorityQosPolicy {
    int32_t value;
} dds_TransportPriorityQosPolicy;

typedef struct dds_LifespanQosPolicy {
    dds_Duration_t duration;
} dds_LifespanQosPolicy;

typedef struct dds_OwnershipQosPolicy {
    int32_t kind; /* dds_OwnershipQosPolicyKind */
} dds_OwnershipQosPolicy;

typedef struct dds_OwnershipStrengthQosPolicy {
    int32_t value;
} dds_OwnershipStrengthQosPolicy;

typedef struct dds_WriterDataLifecycleQosPolicy {
    dds_Boolean autodispose_unregistered_instances;
} dds_WriterDataLifecycleQosPolicy;

typedef struct dds_TimeBasedFilterQosPolicy {
    dds_Duration_t minimum_separation;
} dds_TimeBasedFilterQosPolicy;

typedef struct dds_ReaderDataLifecycleQosPolicy {
    dds_Duration_t autopurge_nowriter_samples_delay;
    dds_Duration_t autopurge_disposed_samples_delay;
} dds_ReaderDataLifecycleQosPolicy;

/* One int32_t kind and five one-byte booleans make 9 bytes, which 4-byte alignment pads to 12. The
   booleans therefore sit at kind + 4 through kind + 8, as the reader offsets 372 to 376 show. */
typedef struct dds_TypeConsistencyEnforcementQosPolicy {
    int32_t kind; /* dds_TypeConsistencyKind */
    dds_Boolean ignore_sequence_bounds;
    dds_Boolean ignore_string_bounds;
    dds_Boolean ignore_member_names;
    dds_Boolean prevent_type_widening;
    dds_Boolean force_type_validation;
} dds_TypeConsistencyEnforcementQosPolicy;

/* A 4-byte access_scope plus two one-byte flags is 6 bytes, padded to 8 by the int32_t alignment. */
typedef struct dds_PresentationQosPolicy {
    int32_t access_scope; /* dds_PresentationQosPolicyAccessScopeKind */
    dds_Boolean coherent_access;
    dds_Boolean ordered_access;
} dds_PresentationQosPolicy;

/* Participant QoS: no pointers, a flat copy is a deep copy. */
typedef struct dds_DomainParticipantQos {
    /* user_data (0 to 259), entity_factory (one byte at 260) and reserved (261 to 279) total
       exactly 280 bytes. That is a multiple of 4, so there is no tail padding. */
    dds_UserDataQosPolicy user_data;
    dds_EntityFactoryQosPolicy entity_factory;
    unsigned char reserved[19];
} dds_DomainParticipantQos;

/* Writer QoS. Owns the representation sequence: release with dds_DataWriterQos_finalize. */
typedef struct dds_DataWriterQos {
    /* Members lie end to end up to writer_data_lifecycle's single byte at 376. The 8-byte pointer
       after it needs 8-byte alignment, so offset 377 rounds up to 384. */
    dds_DurabilityQosPolicy durability;
    dds_DurabilityServiceQosPolicy durability_service;
    dds_DeadlineQosPolicy deadline;
    dds_LatencyBudgetQosPolicy latency_budget;
    dds_LivelinessQosPolicy liveliness;
    dds_ReliabilityQosPolicy reliability;
    dds_DestinationOrderQosPolicy destination_order;
    dds_HistoryQosPolicy history;
    dds_ResourceLimitsQosPolicy resource_limits;
    dds_TransportPriorityQosPolicy transport_priority;
    dds_LifespanQosPolicy lifespan;
    dds_UserDataQosPolicy user_data;
    dds_OwnershipQosPolicy ownership;
    dds_OwnershipStrengthQosPolicy ownership_strength;
    dds_WriterDataLifecycleQosPolicy writer_data_lifecycle;
    /* representation is the writer QoS's only pointer member, so it is what a deep copy duplicates
       and what finalize releases. reserved then fills 392 to 415, giving the pinned 416. */
    dds_DataRepresentationIdSeq *representation;
    unsigned char reserved[24];
} dds_DataWriterQos;

/* Reader QoS. Owns the representation sequence: release with dds_DataReaderQos_finalize. */
typedef struct dds_DataReaderQos {
    /* Unlike the writer, the reader has no durability_service, so deadline follows durability
       directly at offset 4, and user_data spans 68 to 327. */
    dds_DurabilityQosPolicy durability;
    dds_DeadlineQosPolicy deadline;
    dds_LatencyBudgetQosPolicy latency_budget;
    dds_LivelinessQosPolicy liveliness;
    dds_ReliabilityQosPolicy reliability;
    dds_DestinationOrderQosPolicy destination_order;
    dds_HistoryQosPolicy history;
    dds_ResourceLimitsQosPolicy resource_limits;
    dds_UserDataQosPolicy user_data;
    dds_OwnershipQosPolicy ownership;
    dds_TimeBasedFilterQosPolicy time_based_filter;
    dds_ReaderDataLifecycleQosPolicy reader_data_lifecycle;
    /* reader_data_lifecycle ends at 356, so this pointer rounds up to 360. type_consistency then
       takes 368 to 379, and reserved[28] fills 380 to 407 for the pinned 408, a multiple of 8 as
       the pointer requires. */
    dds_DataRepresentationIdSeq *representation;
    dds_TypeConsistencyEnforcementQosPolicy type_consistency;
    unsigned char reserved[28];
} dds_DataReaderQos;

/* Each pin is a compile-time assertion: static_assert in C++ and _Static_assert in C, defined in
   dds_types.h. A member that is reordered, resized or added outside reserved stops the build in
   both languages, instead of changing the layout applications exchange. */
NORVADDS_PIN_SIZE(dds_UserDataQosPolicy, 260);
NORVADDS_PIN_SIZE(dds_DurabilityServiceQosPolicy, 28);
NORVADDS_PIN_SIZE(dds_LivelinessQosPolicy, 12);
NORVADDS_PIN_SIZE(dds_ReliabilityQosPolicy, 12);
NORVADDS_PIN_SIZE(dds_TypeConsistencyEnforcementQosPolicy, 12);

NORVADDS_PIN_SIZE(dds_DomainParticipantQos, 280);
NORVADDS_PIN_OFFSET(dds_DomainParticipantQos, user_data.value, 0);
NORVADDS_PIN_OFFSET(dds_DomainParticipantQos, user_data.size, 256);
NORVADDS_PIN_OFFSET(dds_DomainParticipantQos, entity_factory.autoenable_created_entities, 260);

/* Every leaf offset is pinned, not just the size. Swapping two same-sized members keeps the size
   at 416 but still fails the build. */
NORVADDS_PIN_SIZE(dds_DataWriterQos, 416);
NORVADDS_PIN_OFFSET(dds_DataWriterQos, durability.kind, 0);
NORVADDS_PIN_OFFSET(dds_DataWriterQos, durability_service.service_cleanup_delay, 4);
NORVADDS_PIN_OFFSET(dds_DataWriterQos, durability_service.history_kind, 12);
NORVADDS_PIN_OFFSET(dds_DataWriterQos, durability_service.history_depth, 16);
NORVADDS_PIN_OFFSET(dds_DataWriterQos, durability_service.max_samples, 20);
NORVADDS_PIN_OFFSET(dds_DataWriterQos, durability_service.max_instances, 24);
NORVADDS_PIN_OFFSET(dds_DataWriterQos, durability_service.max_samples_per_instance, 28);
NORVADDS_PIN_OFFSET(dds_DataWriterQos, deadline.period, 32);
NORVADDS_PIN_OFFSET(dds_DataWriterQos, latency_budget.duration, 40);
NORVADDS_PIN_OFFSET(dds_DataWriterQos, liveliness.kind, 48);
NORVADDS_PIN_OFFSET(dds_DataWriterQos, liveliness.lease_duration, 52);
NORVADDS_PIN_OFFSET(dds_DataWriterQos, reliability.kind, 60);
NORVADDS_PIN_OFFSET(dds_DataWriterQos, reliability.max_blocking_time, 64);
NORVADDS_PIN_OFFSET(dds_DataWriterQos, destination_order.kind, 72);
NORVADDS_PIN_OFFSET(dds_DataWriterQos, history.kind, 76);
NORVADDS_PIN_OFFSET(dds_DataWriterQos, history.depth, 80);
NORVADDS_PIN_OFFSET(dds_DataWriterQos, resource_limits.max_samples, 84);
NORVADDS_PIN_OFFSET(dds_DataWriterQos, resource_limits.max_instances, 88);
NORVADDS_PIN_OFFSET(dds_DataWriterQos, resource_limits.max_samples_per_instance, 92);
NORVADDS_PIN_OFFSET(dds_DataWriterQos, transport_priority.value, 96);
NORVADDS_PIN_OFFSET(dds_DataWriterQos, lifespan.duration, 100);
NORVADDS_PIN_OFFSET(dds_DataWriterQos, user_data.value, 108);
NORVADDS_PIN_OFFSET(dds_DataWriterQos, user_data.size, 364);
NORVADDS_PIN_OFFSET(dds_DataWriterQos, ownership.kind, 368);
NORVADDS_PIN_OFFSET(dds_DataWriterQos, ownership_strength.value, 372);
NORVADDS_PIN_OFFSET(dds_DataWriterQos, writer_data_lifecycle.autodispose_unregistered_instances, 376);
NORVADDS_PIN_OFFSET(dds_DataWriterQos, representation, 384);

/* As for the writer, each leaf is pinned, down to every one-byte boolean of type_consistency. */
NORVADDS_PIN_SIZE(dds_DataReaderQos, 408);
NORVADDS_PIN_OFFSET(dds_DataReaderQos, durability.kind, 0);
NORVADDS_PIN_OFFSET(dds_DataReaderQos, deadline.period, 4);
NORVADDS_PIN_OFFSET(dds_DataReaderQos, latency_budget.duration, 12);
NORVADDS_PIN_OFFSET(dds_DataReaderQos, liveliness.kind, 20);
NORVADDS_PIN_OFFSET(dds_DataReaderQos, liveliness.lease_duration, 24);
NORVADDS_PIN_OFFSET(dds_DataReaderQos, reliability.kind, 32);
NORVADDS_PIN_OFFSET(dds_DataReaderQos, reliability.max_blocking_time, 36);
NORVADDS_PIN_OFFSET(dds_DataReaderQos, destination_order.kind, 44);
NORVADDS_PIN_OFFSET(dds_DataReaderQos, history.kind, 48);
NORVADDS_PIN_OFFSET(dds_DataReaderQos, history.depth, 52);
NORVADDS_PIN_OFFSET(dds_DataReaderQos, resource_limits.max_samples, 56);
NORVADDS_PIN_OFFSET(dds_DataReaderQos, resource_limits.max_instances, 60);
NORVADDS_PIN_OFFSET(dds_DataReaderQos, resource_limits.max_samples_per_instance, 64);
NORVADDS_PIN_OFFSET(dds_DataReaderQos, user_data.value, 68);
NORVADDS_PIN_OFFSET(dds_DataReaderQos, user_data.size, 324);
NORVADDS_PIN_OFFSET(dds_DataReaderQos, ownership.kind, 328);
NORVADDS_PIN_OFFSET(dds_DataReaderQos, time_based_filter.minimum_separation, 332);
NORVADDS_PIN_OFFSET(dds_DataReaderQos, reader_data_lifecycle.autopurge_nowriter_samples_delay, 340);
NORVADDS_PIN_OFFSET(dds_DataReaderQos, reader_data_lifecycle.autopurge_disposed_samples_delay, 348);
NORVADDS_PIN_OFFSET(dds_DataReaderQos, representation, 360);
NORVADDS_PIN_OFFSET(dds_DataReaderQos, type_consistency.kind, 368);
NORVADDS_PIN_OFFSET(dds_DataReaderQos, type_consistency.ignore_sequence_bounds, 372);
NORVADDS_PIN_OFFSET(dds_DataReaderQos, type_consistency.ignore_string_bounds, 373);
NORVADDS_PIN_OFFSET(dds_DataReaderQos, type_consistency.ignore_member_names, 374);
NORVADDS_PIN_OFFSET(dds_DataReaderQos, type_consistency.prevent_type_widening, 375);
NORVADDS_PIN_OFFSET(dds_DataReaderQos, type_consistency.force_type_validation, 376);

/* Deep copies. dst may be the same object as src: then every pointer dst holds is replaced by
   a fresh copy of what it points to, and the storage it pointed to is left alone (it belongs
   to whoever owned src's pointers, for example a loaned sample). dst's previous pointers are
   not released: finalize dst first when it owns any. */
NORVADDS_EXPORT dds_ReturnCode_t dds_DomainParticipantQos_copy(dds_DomainParticipantQos *dst,
                                                              const dds_DomainParticipantQos *src);
/* Here the only pointer copied deeply is representation. After an aliasing copy, dst holds a fresh
   sequence that it now owns and must finalize, while the old one stays with its owner. A negative
   return is an error, as for every dds_ReturnCode_t. */
NORVADDS_EXPORT dds_ReturnCode_t dds_DataWriterQos_copy(dds_DataWriterQos *dst,
                                                       const dds_DataWriterQos *src);
/* The same rules as the writer copy apply, with representation again the only pointer member that
   gets a fresh copy. */
NORVADDS_EXPORT dds_ReturnCode_t dds_DataReaderQos_copy(dds_DataReaderQos *dst,
                                                       const dds_DataReaderQos *src);

/* Release what a QoS owns and clear the pointers. Safe on a zeroed QoS and when repeated. */
NORVADDS_EXPORT dds_ReturnCode_t dds_DomainParticipantQos_finalize(dds_DomainParticipantQos *qos);
/* Finalize releases representation and sets it to NULL. That is why a second call, or a call on a
   zeroed QoS, finds nothing left to release. */
NORVADDS_EXPORT dds_ReturnCode_t dds_DataWriterQos_finalize(dds_DataWriterQos *qos);
/* This must be called once on any reader QoS filled by dds_DataReaderQos_copy before it is
   discarded or copied into again, since the copy gave it its own sequence. */
NORVADDS_EXPORT dds_ReturnCode_t dds_DataReaderQos_finalize(dds_DataReaderQos *qos);

/* Representation sequences. clone(NULL) returns NULL; delete(NULL) does nothing. */
NORVADDS_EXPORT dds_DataRepresentationIdSeq *dds_DataRepresentationIdSeq_create(uint32_t maximum);
/* Failures come back as a negative dds_ReturnCode_t, following the convention of dds_types.h. */
NORVADDS_EXPORT dds_ReturnCode_t dds_DataRepresentationIdSeq_append(
    dds_DataRepresentationIdSeq *seq, dds_DataRepresentationId_t id);
/* The count is returned as a uint32_t, matching the length field's type. */
NORVADDS_EXPORT uint32_t dds_DataRepresentationIdSeq_length(const dds_DataRepresentationIdSeq *seq);
/* The index is a uint32_t, matching the type of length and maximum. */
NORVADDS_EXPORT dds_DataRepresentationId_t dds_DataRepresentationIdSeq_get(
    const dds_DataRepresentationIdSeq *seq, uint32_t index);
/* The clone is a new sequence that the caller owns and must pass to
   dds_DataRepresentationIdSeq_delete. Because a NULL input gives NULL, cloning an unset
   representation yields an unset one. */
NORVADDS_EXPORT dds_DataRepresentationIdSeq *dds_DataRepresentationIdSeq_clone(
    const dds_DataRepresentationIdSeq *seq);
/* Because NULL does nothing, a representation that is still NULL can be passed here without a
   check, which lets finalize run on a zeroed QoS. */
NORVADDS_EXPORT void dds_DataRepresentationIdSeq_delete(dds_DataRepresentationIdSeq *seq);

#ifdef __cplusplus
}
#endif

#endif
