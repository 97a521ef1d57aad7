// The domain as discovery and the match analysis see it: participants, writers and readers by
// host and status, the findings by kind and severity, and per topic its live writers and
// readers with its matched and unmatched pairs. The same analysis as the snapshot's
// (topic_analysis.h), so that the two agree. Counting happens under the monitor's lock, let go of
// every few milliseconds; the families, with their labels, are made from the counts after.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <prometheus/metric_family.h>

#include "orrery_monitor.h"

struct DomainCounts {
    using ByHostAndStatus = std::map<std::pair<std::string, std::string>, size_t>;  // host bytes, status
    struct Topic {
        size_t writers = 0, readers = 0, matched = 0, unmatched = 0;
    };
    ByHostAndStatus participants, writers, readers;
    std::map<std::pair<std::string, std::string>, size_t> findings;  // kind, severity
    std::map<std::string, Topic> topics;                             // by the topic's name as it came
};

// How long the analysis holds the monitor's lock at a time, a topic's analysis aside.
const std::chrono::milliseconds ANALYSIS_SLICE{5};

// Takes the monitor's lock itself, a slice of time at a time (and for one walk of the registries
// at the end): topics analysed before a record came or left are counted as they were.
DomainCounts count_domain(orrery_monitor &monitor, std::chrono::milliseconds slice = ANALYSIS_SLICE);

void add_domain_metrics(const DomainCounts &counts, std::vector<prometheus::MetricFamily> *families);
