/*
 * Implements dds_EndpointMatchInfo as an opaque C handle holding a match's partition names, a
 * count of names left out beyond the limit, and its key and type-information kinds. Every accessor
 * accepts NULL, returning zero, NULL or an unknown kind, or doing nothing. Setters store any
 * unrecognized kind as unknown. Allocation failure comes back as NULL or
 * dds_RETCODE_OUT_OF_RESOURCES, so no exception crosses into C.
 */
#include "norvadds/endpoint_match.h"

#include <new>
#include <string>
#include <vector>

#include "long_names.h"
#include "norvadds/dds_types.h"

struct dds_EndpointMatchInfo {
    std::vector<std::string> partitions;
    uint32_t partitions_omitted = 0;
    dds_TopicKeyKind key_kind = dds_TOPIC_KEY_UNKNOWN;
    dds_TypeInformationKind type_information = dds_TYPE_INFORMATION_UNKNOWN;
};

extern "C" {

dds_EndpointMatchInfo *dds_EndpointMatchInfo_create(void) {
    // Returns NULL when allocation fails.
    return new (std::nothrow) dds_EndpointMatchInfo();
}

dds_EndpointMatchInfo *dds_EndpointMatchInfo_clone(const dds_EndpointMatchInfo *info) {
    if (info == nullptr) return nullptr;
    try {
        // The clone holds its own copies of the partition names, so its pointers do not depend on
        // the original.
        return new dds_EndpointMatchInfo(*info);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

void dds_EndpointMatchInfo_delete(dds_EndpointMatchInfo *info) { delete info; }

dds_ReturnCode_t dds_EndpointMatchInfo_add_partition(dds_EndpointMatchInfo *info, const char *name) {
    if (info == nullptr || name == nullptr) return dds_RETCODE_BAD_PARAMETER;
    // Once dds_PARTITION_NAMES_MAX names are kept, further names are only counted, still with
    // dds_RETCODE_OK; the count stops at UINT32_MAX instead of wrapping.
    if (info->partitions.size() >= dds_PARTITION_NAMES_MAX) {
        if (info->partitions_omitted < UINT32_MAX) ++info->partitions_omitted;
        return dds_RETCODE_OK;
    }
    try {
        info->partitions.push_back(norvadds::fitted_name(name));
    } catch (const std::bad_alloc &) {
        return dds_RETCODE_OUT_OF_RESOURCES;
    }
    return dds_RETCODE_OK;
}

uint32_t dds_EndpointMatchInfo_partition_count(const dds_EndpointMatchInfo *info) {
    return info == nullptr ? 0 : static_cast<uint32_t>(info->partitions.size());
}

const char *dds_EndpointMatchInfo_partition(const dds_EndpointMatchInfo *info, uint32_t index) {
    if (info == nullptr || index >= info->partitions.size()) return nullptr;
    // The pointer belongs to the info: valid until the next add_partition or its deletion.
    return info->partitions[index].c_str();
}

uint32_t dds_EndpointMatchInfo_partitions_omitted(const dds_EndpointMatchInfo *info) {
    return info == nullptr ? 0 : info->partitions_omitted;
}

void dds_EndpointMatchInfo_set_partitions_omitted(dds_EndpointMatchInfo *info, uint32_t count) {
    // Replaces the count, including any counted by add_partition.
    if (info != nullptr) info->partitions_omitted = count;
}

dds_TopicKeyKind dds_EndpointMatchInfo_key_kind(const dds_EndpointMatchInfo *info) {
    return info == nullptr ? dds_TOPIC_KEY_UNKNOWN : info->key_kind;
}

void dds_EndpointMatchInfo_set_key_kind(dds_EndpointMatchInfo *info, dds_TopicKeyKind kind) {
    if (info == nullptr) return;
    // Any value other than the two known kinds is stored as unknown.
    const bool known = kind == dds_TOPIC_WITH_KEY || kind == dds_TOPIC_NO_KEY;
    info->key_kind = known ? kind : dds_TOPIC_KEY_UNKNOWN;
}

dds_TypeInformationKind dds_EndpointMatchInfo_type_information(const dds_EndpointMatchInfo *info) {
    return info == nullptr ? dds_TYPE_INFORMATION_UNKNOWN : info->type_information;
}

void dds_EndpointMatchInfo_set_type_information(dds_EndpointMatchInfo *info,
                                                dds_TypeInformationKind kind) {
    if (info == nullptr) return;
    const bool known = kind == dds_TYPE_INFORMATION_ANNOUNCED || kind == dds_TYPE_INFORMATION_ABSENT;
    info->type_information = known ? kind : dds_TYPE_INFORMATION_UNKNOWN;
}

}  // extern "C"
