/*
 * Copies a library match-info record into this struct's fields, replacing everything an earlier
 * update left.
 */
#include "match_facts.h"

void MatchFacts::update(const dds_EndpointMatchInfo *info) {
    // Cleared first, so a later update that carries fewer names keeps none from before.
    partitions.clear();
    const uint32_t count = dds_EndpointMatchInfo_partition_count(info);
    for (uint32_t i = 0; i < count; ++i) partitions.emplace_back(dds_EndpointMatchInfo_partition(info, i));
    partitions_omitted = dds_EndpointMatchInfo_partitions_omitted(info);
    key_kind = dds_EndpointMatchInfo_key_kind(info);
    type_information = dds_EndpointMatchInfo_type_information(info);
}
