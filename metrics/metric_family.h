// Building prometheus-cpp's metric families from the monitor's records: a family of one type with
// its help text, and samples added to it. Label values from the network go through valid_utf8
// (bounded_text.h) first: Prometheus refuses a page that holds invalid UTF-8.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <prometheus/metric_family.h>

prometheus::MetricFamily gauge_family(const std::string &name, const std::string &help);
prometheus::MetricFamily counter_family(const std::string &name, const std::string &help);

using LabelPairs = std::vector<std::pair<const char *, std::string>>;

// Adds one sample: the gauge's or the counter's value, as the family's type says.
void add_sample(prometheus::MetricFamily &family, const LabelPairs &labels, double value);
