// What DDS matching depends on, of one writer or reader, as discovery announced it, and the ROS 2
// type hash its user data announced: kept apart from the QoS the record shows, which a
// description from the monitoring topics replaces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <norvadds/dds.h>

#include "entity_key.h"
#include "match_facts.h"

// What matching depends on, of one writer or reader, as discovery announced it.
struct EndpointFacts {
    std::string topic;
    std::string type;
    MatchFacts match;  // partitions, keyed or keyless, type information
    int32_t reliability = dds_BEST_EFFORT_RELIABILITY_QOS;
    int32_t durability = dds_VOLATILE_DURABILITY_QOS;
    dds_Duration_t deadline{dds_DURATION_INFINITE_SEC, dds_DURATION_INFINITE_NSEC};
    dds_Duration_t latency_budget{0, 0};
    int32_t liveliness = dds_AUTOMATIC_LIVELINESS_QOS;
    dds_Duration_t lease_duration{dds_DURATION_INFINITE_SEC, dds_DURATION_INFINITE_NSEC};
    int32_t ownership = dds_SHARED_OWNERSHIP_QOS;
    int32_t destination_order = dds_BY_RECEPTION_TIMESTAMP_DESTINATIONORDER_QOS;
    dds_PresentationQosPolicy presentation{dds_INSTANCE_PRESENTATION_QOS, 0, 0};
    // A writer offers the first of its list; a reader accepts every one of its list. Empty: DDS's
    // default, XCDR.
    std::vector<dds_DataRepresentationId_t> representations;
    // "RIHS01_<64 lowercase hex digits>" from a "typehash=" item of the user data; empty without
    // one, or when the item is not such a hash. DDS does not match on it; validation compares it.
    std::string ros_type_hash;
};

// The facts of a writer's or a reader's discovery sample; key: the record's key, whose last byte
// is the entity kind: keyed or keyless when the sample's match info does not say.
EndpointFacts endpoint_facts(const dds_PublicationBuiltinTopicData &sample, const DDS_EntityKey_t &key);
EndpointFacts endpoint_facts(const dds_SubscriptionBuiltinTopicData &sample, const DDS_EntityKey_t &key);

// Whether both endpoints announced a ROS 2 type hash and the two differ.
bool ros_type_hashes_differ(const EndpointFacts &a, const EndpointFacts &b);
