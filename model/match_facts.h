// What DDS matching depends on that discovery carries beside the QoS of a writer or reader: its
// partitions, keyed or keyless, and whether it announced type information.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <norvadds/endpoint_match.h>

struct MatchFacts {
    // A copy of what info holds; NULL (a sample that carried none, as recorded before it was
    // carried) gives the default partition and unknown kinds.
    void update(const dds_EndpointMatchInfo *info);

    std::vector<std::string> partitions;  // as delivered, not necessarily UTF-8; none: the default partition ""
    uint32_t partitions_omitted = 0;      // names announced past those the library keeps
    dds_TopicKeyKind key_kind = dds_TOPIC_KEY_UNKNOWN;
    dds_TypeInformationKind type_information = dds_TYPE_INFORMATION_UNKNOWN;
};
