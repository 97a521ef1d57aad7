/* What DDS matching of a writer and a reader depends on beyond the policies of the discovery
   samples' fixed layout: the partitions, whether the topic type is keyed, and whether the
   endpoint announced type information. A publication or subscription sample carries it through
   its match_info pointer, which the sample owns (NULL: nothing of it is known, as in samples
   recorded before it was carried).

   Everything in it may come from the network, so it is bounded: at most
   dds_PARTITION_NAMES_MAX partition names are kept (the others are counted as omitted), and a
   name longer than 255 bytes is shortened as topic names are (norvadds/full_names.h gives it in
   full). Names are kept byte for byte otherwise: they need not be valid UTF-8 (see
   norvadds/utf8_text.h to show them). */
#ifndef NORVADDS_ENDPOINT_MATCH_H
#define NORVADDS_ENDPOINT_MATCH_H

#include "norvadds/dds_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct dds_EndpointMatchInfo dds_EndpointMatchInfo;

#define dds_PARTITION_NAMES_MAX 64

/* Keyed or keyless, as the entity kind of the endpoint's GUID tells. */
typedef enum dds_TopicKeyKind {
    dds_TOPIC_KEY_UNKNOWN = 0,
    dds_TOPIC_WITH_KEY = 1,
    dds_TOPIC_NO_KEY = 2
} dds_TopicKeyKind;

/* Whether the endpoint's discovery data held type information. */
typedef enum dds_TypeInformationKind {
    dds_TYPE_INFORMATION_UNKNOWN = 0,
    dds_TYPE_INFORMATION_ANNOUNCED = 1,
    dds_TYPE_INFORMATION_ABSENT = 2
} dds_TypeInformationKind;

/* A new, empty info: no partition (the default partition ""), kinds unknown. NULL when out of
   memory. */
NORVADDS_EXPORT dds_EndpointMatchInfo *dds_EndpointMatchInfo_create(void);
/* A deep copy; NULL for NULL or when out of memory. */
NORVADDS_EXPORT dds_EndpointMatchInfo *dds_EndpointMatchInfo_clone(const dds_EndpointMatchInfo *info);
/* Releases the info and its names. NULL does nothing. */
NORVADDS_EXPORT void dds_EndpointMatchInfo_delete(dds_EndpointMatchInfo *info);

/* Appends a partition name (shortened when it is longer than 255 bytes). Past
   dds_PARTITION_NAMES_MAX names, the name is not kept but counted as omitted.
   Returns dds_RETCODE_OK; dds_RETCODE_BAD_PARAMETER for a NULL pointer;
   dds_RETCODE_OUT_OF_RESOURCES when out of memory (nothing appended). */
NORVADDS_EXPORT dds_ReturnCode_t dds_EndpointMatchInfo_add_partition(dds_EndpointMatchInfo *info,
                                                                     const char *name);
/* The number of partition names kept (0 for NULL), and one of them (NULL past the end). The
   name stays valid as long as the info. */
NORVADDS_EXPORT uint32_t dds_EndpointMatchInfo_partition_count(const dds_EndpointMatchInfo *info);
NORVADDS_EXPORT const char *dds_EndpointMatchInfo_partition(const dds_EndpointMatchInfo *info,
                                                            uint32_t index);
/* How many partition names were announced beyond those kept (0 for NULL). set replaces the
   count, for a replay that restores a recorded info. */
NORVADDS_EXPORT uint32_t dds_EndpointMatchInfo_partitions_omitted(const dds_EndpointMatchInfo *info);
NORVADDS_EXPORT void dds_EndpointMatchInfo_set_partitions_omitted(dds_EndpointMatchInfo *info,
                                                                  uint32_t count);

/* Keyed or keyless; unknown for NULL. A value outside the enumeration is stored as unknown. */
NORVADDS_EXPORT dds_TopicKeyKind dds_EndpointMatchInfo_key_kind(const dds_EndpointMatchInfo *info);
NORVADDS_EXPORT void dds_EndpointMatchInfo_set_key_kind(dds_EndpointMatchInfo *info,
                                                        dds_TopicKeyKind kind);

/* Type information announced or not; unknown for NULL. A value outside the enumeration is
   stored as unknown. */
NORVADDS_EXPORT dds_TypeInformationKind dds_EndpointMatchInfo_type_information(
    const dds_EndpointMatchInfo *info);
NORVADDS_EXPORT void dds_EndpointMatchInfo_set_type_information(dds_EndpointMatchInfo *info,
                                                                dds_TypeInformationKind kind);

#ifdef __cplusplus
}
#endif

#endif
