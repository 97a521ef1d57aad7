/*
 * Builds prometheus-cpp metric families. gauge_family and counter_family differ only in the type
 * that family_of sets. add_sample appends one sample whose labels are copied from the pairs and
 * whose value goes into the counter or gauge field, as that type says.
 */
#include "metric_family.h"

namespace {

prometheus::MetricFamily family_of(prometheus::MetricType type, const std::string &name, const std::string &help) {
    prometheus::MetricFamily family;
    family.name = name;
    family.help = help;
    family.type = type;
    return family;
}

}  // namespace

prometheus::MetricFamily gauge_family(const std::string &name, const std::string &help) {
    return family_of(prometheus::MetricType::Gauge, name, help);
}

prometheus::MetricFamily counter_family(const std::string &name, const std::string &help) {
    return family_of(prometheus::MetricType::Counter, name, help);
}

void add_sample(prometheus::MetricFamily &family, const LabelPairs &labels, double value) {
    prometheus::ClientMetric sample;
    sample.label.reserve(labels.size());
    for (const auto &[name, text] : labels) sample.label.push_back({name, text});
    // Any type other than Counter has its value put in the gauge field.
    if (family.type == prometheus::MetricType::Counter)
        sample.counter.value = value;
    else
        sample.gauge.value = value;
    family.metric.push_back(std::move(sample));
}
