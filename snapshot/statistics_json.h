// The last statistics sample of a record as JSON: each counter with its change since the
// previous period, and the DDS status counts.
#pragma once

#include <nlohmann/json.hpp>

#include <norvadds/dds_monitoring.h>

nlohmann::ordered_json statistics_json(const DDSMonitoring_SimpleDomainParticipantEntityStatistics &statistics);
nlohmann::ordered_json statistics_json(const DDSMonitoring_SimpleDataWriterEntityStatistics &statistics);
nlohmann::ordered_json statistics_json(const DDSMonitoring_SimpleDataReaderEntityStatistics &statistics);
