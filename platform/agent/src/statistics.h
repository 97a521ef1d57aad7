// Statistics samples of one period: running values read now, each with its change against the
// same entity's sample of the previous period (all zero for the first period).
#pragma once

#include <dds/dds.h>

#include <cstdint>

#include "entity_walk.h"
#include "process_usage.h"
#include "vodazada_monitoring.h"

namespace monitoring_agent {

// Samples and bytes an application reported for one writer or reader, or summed for the
// participant.
struct Traffic {
    uint64_t samples = 0;
    uint64_t bytes = 0;
};

VodazadaMonitoring_DomainParticipantEntityStatistics participant_statistics(
    const Key &key, const ProcessUsage &usage, const Traffic &sent, const Traffic &received,
    const VodazadaMonitoring_DomainParticipantEntityStatistics &previous);

VodazadaMonitoring_DataWriterEntityStatistics writer_statistics(
    dds_entity_t writer, const Key &key, const Traffic &sent,
    const VodazadaMonitoring_DataWriterEntityStatistics &previous);

VodazadaMonitoring_DataReaderEntityStatistics reader_statistics(
    dds_entity_t reader, const Key &key, const Traffic &received,
    const VodazadaMonitoring_DataReaderEntityStatistics &previous);

}  // namespace monitoring_agent
