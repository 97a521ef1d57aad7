/* Basic types of the DDS API: return codes, handles, state masks, durations and the
   enumerations of the QoS policy kinds. */
#ifndef NORVADDS_DDS_TYPES_H
#define NORVADDS_DDS_TYPES_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "norvadds/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Errors are negative; dds_RETCODE_OK is success. */
typedef int32_t dds_ReturnCode_t;
#define dds_RETCODE_OK 0
#define dds_RETCODE_ERROR (-1)
#define dds_RETCODE_UNSUPPORTED (-2)
#define dds_RETCODE_BAD_PARAMETER (-3)
#define dds_RETCODE_PRECONDITION_NOT_MET (-4)
#define dds_RETCODE_OUT_OF_RESOURCES (-5)
#define dds_RETCODE_NOT_ENABLED (-6)
#define dds_RETCODE_ALREADY_DELETED (-9)
#define dds_RETCODE_NO_DATA (-11)

typedef int32_t dds_DomainId_t;
typedef uint8_t dds_Boolean;

/* Status bits for listener masks. Only data-available is ever delivered. */
typedef uint32_t dds_StatusMask;
#define dds_DATA_AVAILABLE_STATUS (1u << 10)

/* Sample, view and instance state masks accepted by take. The in-process readers hold
   every sample in every state, so any mask with a bit set selects all of them. */
typedef uint32_t dds_SampleStateMask;
typedef uint32_t dds_ViewStateMask;
typedef uint32_t dds_InstanceStateMask;
#define dds_READ_SAMPLE_STATE (1u << 0)
#define dds_NOT_READ_SAMPLE_STATE (1u << 1)
#define dds_ANY_SAMPLE_STATE 0xffffu
#define dds_NEW_VIEW_STATE (1u << 0)
#define dds_NOT_NEW_VIEW_STATE (1u << 1)
#define dds_ANY_VIEW_STATE 0xffffu
#define dds_ALIVE_INSTANCE_STATE (1u << 0)
#define dds_NOT_ALIVE_DISPOSED_INSTANCE_STATE (1u << 1)
#define dds_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE (1u << 2)
#define dds_ANY_INSTANCE_STATE 0xffffu

/* max_samples of take: no limit. Also the value of an unlimited resource limit. */
#define dds_LENGTH_UNLIMITED (-1)

/* A span of time: seconds then nanoseconds. Seconds equal to dds_DURATION_INFINITE_SEC
   mean infinite. */
typedef struct dds_Duration_t {
    int32_t sec;
    uint32_t nanosec;
} dds_Duration_t;
#define dds_DURATION_INFINITE_SEC 0x7fffffff
#define dds_DURATION_INFINITE_NSEC 0xffffffffu

/* A point in time since the epoch, same shape as a duration. */
typedef struct dds_Time_t {
    int32_t sec;
    uint32_t nanosec;
} dds_Time_t;

/* An instance handle designates the 16-byte key of the sample's instance. It is valid while
   the sample is on loan. */
typedef const unsigned char *dds_InstanceHandle_t;

/* Kinds of the QoS policies, as 32-bit values. */
typedef enum dds_DurabilityQosPolicyKind {
    dds_VOLATILE_DURABILITY_QOS = 0,
    dds_TRANSIENT_LOCAL_DURABILITY_QOS = 1,
    dds_TRANSIENT_DURABILITY_QOS = 2,
    dds_PERSISTENT_DURABILITY_QOS = 3
} dds_DurabilityQosPolicyKind;

typedef enum dds_HistoryQosPolicyKind {
    dds_KEEP_LAST_HISTORY_QOS = 0,
    dds_KEEP_ALL_HISTORY_QOS = 1
} dds_HistoryQosPolicyKind;

typedef enum dds_LivelinessQosPolicyKind {
    dds_AUTOMATIC_LIVELINESS_QOS = 0,
    dds_MANUAL_BY_PARTICIPANT_LIVELINESS_QOS = 1,
    dds_MANUAL_BY_TOPIC_LIVELINESS_QOS = 2
} dds_LivelinessQosPolicyKind;

/* 0 is no valid reliability kind. */
typedef enum dds_ReliabilityQosPolicyKind {
    dds_BEST_EFFORT_RELIABILITY_QOS = 1,
    dds_RELIABLE_RELIABILITY_QOS = 2
} dds_ReliabilityQosPolicyKind;

typedef enum dds_DestinationOrderQosPolicyKind {
    dds_BY_RECEPTION_TIMESTAMP_DESTINATIONORDER_QOS = 0,
    dds_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS = 1
} dds_DestinationOrderQosPolicyKind;

typedef enum dds_OwnershipQosPolicyKind {
    dds_SHARED_OWNERSHIP_QOS = 0,
    dds_EXCLUSIVE_OWNERSHIP_QOS = 1
} dds_OwnershipQosPolicyKind;

typedef enum dds_TypeConsistencyKind {
    dds_DISALLOW_TYPE_COERCION = 0,
    dds_ALLOW_TYPE_COERCION = 1
} dds_TypeConsistencyKind;

typedef enum dds_PresentationQosPolicyAccessScopeKind {
    dds_INSTANCE_PRESENTATION_QOS = 0,
    dds_TOPIC_PRESENTATION_QOS = 1,
    dds_GROUP_PRESENTATION_QOS = 2
} dds_PresentationQosPolicyAccessScopeKind;

/* Data representation identifiers. */
typedef int16_t dds_DataRepresentationId_t;
#define dds_XCDR_DATA_REPRESENTATION 0
#define dds_XML_DATA_REPRESENTATION 1
#define dds_XCDR2_DATA_REPRESENTATION 2

/* Layouts are pinned at compile time for C and C++ users alike. */
#ifdef __cplusplus
#define NORVADDS_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define NORVADDS_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif
#define NORVADDS_PIN_OFFSET(type, member, offset)                                     \
    NORVADDS_STATIC_ASSERT(offsetof(type, member) == (offset),                        \
                           #type "." #member " must be at offset " #offset)
#define NORVADDS_PIN_SIZE(type, size)                                                 \
    NORVADDS_STATIC_ASSERT(sizeof(type) == (size), #type " must be " #size " bytes")

NORVADDS_STATIC_ASSERT(sizeof(void *) == 8, "the layouts are for a 64-bit target");
NORVADDS_PIN_SIZE(dds_Duration_t, 8);
NORVADDS_PIN_SIZE(dds_DurabilityQosPolicyKind, 4);
NORVADDS_PIN_SIZE(dds_ReliabilityQosPolicyKind, 4);

#ifdef __cplusplus
}
#endif

#endif
