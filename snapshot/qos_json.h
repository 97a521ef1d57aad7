// The QoS of a record as JSON: one object per policy, named as in the DDS standard's IDL.
// Policies that discovery does not carry are left out until the entity's description arrived.
#pragma once

#include <nlohmann/json.hpp>

#include <norvadds/dds_qos.h>

nlohmann::ordered_json qos_json(const dds_DomainParticipantQos &qos, bool described);
nlohmann::ordered_json qos_json(const dds_DataWriterQos &qos, bool described);
nlohmann::ordered_json qos_json(const dds_DataReaderQos &qos, bool described);
