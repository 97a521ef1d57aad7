// Cyclone DDS QoS read into the monitoring topics' wire QoS. A policy the QoS does not hold is
// left as the caller initialised it; kinds become the library's numbers.
#pragma once

#include <dds/dds.h>

#include "vodazada_monitoring.h"

namespace monitoring_agent {

VodazadaMonitoring_Duration to_wire_duration(dds_duration_t nanoseconds);

// The wire QoS's sequences are allocated with dds_alloc: free them with the sample.
void read_participant_qos(const dds_qos_t *qos, VodazadaMonitoring_DomainParticipantQos &out);
void read_writer_qos(const dds_qos_t *qos, VodazadaMonitoring_DataWriterQos &out);
void read_reader_qos(const dds_qos_t *qos, VodazadaMonitoring_DataReaderQos &out);

}  // namespace monitoring_agent
