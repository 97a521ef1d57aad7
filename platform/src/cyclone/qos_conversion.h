// Cyclone DDS QoS policies read into the library's QoS layouts: durations from nanoseconds to
// seconds + nanoseconds (infinite kept infinite), kinds mapped one by one to the library's
// numbers. A policy missing from the QoS leaves the DDS default.
#pragma once

#include <dds/dds.h>

#include "norvadds/dds.h"

namespace norvadds {

dds_Duration_t to_duration(dds_duration_t nanoseconds);
// The reverse: infinite stays infinite.
dds_duration_t to_nanoseconds(const dds_Duration_t &duration);

void read_durability(const dds_qos_t *qos, dds_DurabilityQosPolicy &out);
void read_durability_service(const dds_qos_t *qos, dds_DurabilityServiceQosPolicy &out);
void read_deadline(const dds_qos_t *qos, dds_DeadlineQosPolicy &out);
void read_latency_budget(const dds_qos_t *qos, dds_LatencyBudgetQosPolicy &out);
void read_liveliness(const dds_qos_t *qos, dds_LivelinessQosPolicy &out);
// default_kind: what the DDS default is for this entity (writers reliable, readers best effort).
void read_reliability(const dds_qos_t *qos, dds_ReliabilityQosPolicyKind default_kind,
                      dds_ReliabilityQosPolicy &out);
void read_lifespan(const dds_qos_t *qos, dds_LifespanQosPolicy &out);
void read_ownership(const dds_qos_t *qos, dds_OwnershipQosPolicy &out);
void read_ownership_strength(const dds_qos_t *qos, dds_OwnershipStrengthQosPolicy &out);
void read_destination_order(const dds_qos_t *qos, dds_DestinationOrderQosPolicy &out);
void read_presentation(const dds_qos_t *qos, dds_PresentationQosPolicy &out);
void read_time_based_filter(const dds_qos_t *qos, dds_TimeBasedFilterQosPolicy &out);
void read_type_consistency(const dds_qos_t *qos, dds_TypeConsistencyEnforcementQosPolicy &out);
void read_user_data(const dds_qos_t *qos, dds_UserDataQosPolicy &out);
void read_topic_data(const dds_qos_t *qos, dds_TopicDataQosPolicy &out);
void read_group_data(const dds_qos_t *qos, dds_GroupDataQosPolicy &out);
// A new sequence (the caller owns it) with the announced representations, XCDR when none.
dds_DataRepresentationIdSeq *read_representation(const dds_qos_t *qos);

}  // namespace norvadds
