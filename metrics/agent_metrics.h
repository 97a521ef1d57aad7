// What the monitoring agents report, as counters and gauges: per live writer and reader its
// sample and byte counters and its lost and rejected samples (left out with per_endpoint off,
// for very large domains), per live participant its CPU seconds and resident memory. Only records that
// have had a statistics sample appear: zeros before it are no data. The records are copied
// under the monitor's lock a slice at a time, and the labels and families made once it is
// released, so that a scrape of a large domain holds the window and the listener threads back
// briefly.
#pragma once

#include <string>
#include <vector>

#include <prometheus/metric_family.h>

#include "orrery_monitor.h"

// One record's statistics, with its labels as their bytes came.
template <typename Statistics>
struct AgentReading {
    DDS_EntityKey_t key;
    std::string host;
    std::string topic_or_name;  // a writer's or reader's topic; a participant's name
    Statistics statistics;
};

struct AgentReadings {
    bool per_endpoint = true;
    std::vector<AgentReading<DDSMonitoring_SimpleDomainParticipantEntityStatistics>> participants;
    std::vector<AgentReading<DDSMonitoring_SimpleDataWriterEntityStatistics>> writers;
    std::vector<AgentReading<DDSMonitoring_SimpleDataReaderEntityStatistics>> readers;
};

// Takes the monitor's lock itself, for a few hundred records at a time: the readings of one
// scrape may straddle a statistics sample, which a counter does not mind.
AgentReadings read_agent_statistics(orrery_monitor &monitor, bool per_endpoint);

void add_agent_metrics(const AgentReadings &readings, std::vector<prometheus::MetricFamily> *families);
