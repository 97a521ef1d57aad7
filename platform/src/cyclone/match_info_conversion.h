// What matching depends on beyond the QoS layouts, read from a Cyclone DDS discovery sample of a
// writer or reader: its partitions, keyed or keyless from its GUID's entity kind, and whether
// it announced type information.
#pragma once

#include <dds/dds.h>

#include <cstdint>
#include <string>
#include <vector>

#include "norvadds/endpoint_match.h"

namespace norvadds {

// Keyed or keyless from the last byte of an endpoint's entity id. The two high bits tell
// user-defined, built-in and vendor-specific entities apart; the low six bits are the kind.
dds_TopicKeyKind key_kind_of_entity(uint8_t entity_kind);

// The partition names of a QoS, as they came (none for no policy or the default partition).
std::vector<std::string> partition_names(const dds_qos_t *qos);

// A new match info (the caller owns it), or NULL when out of memory. No partition policy, or
// one without names, gives no names: the default partition.
dds_EndpointMatchInfo *read_match_info(const dds_builtintopic_endpoint_t &in);

}  // namespace norvadds
