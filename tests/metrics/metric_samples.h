// Reading a collected page back in the tests: a family by name, a sample by its labels.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <prometheus/metric_family.h>

namespace metrics_test {

using Labels = std::map<std::string, std::string>;

inline const prometheus::MetricFamily *family_named(const std::vector<prometheus::MetricFamily> &families,
                                                    const std::string &name) {
    for (const prometheus::MetricFamily &family : families)
        if (family.name == name) return &family;
    return nullptr;
}

inline Labels labels_of(const prometheus::ClientMetric &sample) {
    Labels labels;
    for (const prometheus::ClientMetric::Label &label : sample.label) labels[label.name] = label.value;
    return labels;
}

// The value of the sample with exactly these labels; nullopt when the family or sample is absent.
inline std::optional<double> value_of(const std::vector<prometheus::MetricFamily> &families, const std::string &name,
                                      const Labels &labels) {
    const prometheus::MetricFamily *family = family_named(families, name);
    if (family == nullptr) return std::nullopt;
    for (const prometheus::ClientMetric &sample : family->metric)
        if (labels_of(sample) == labels)
            return family->type == prometheus::MetricType::Counter ? sample.counter.value : sample.gauge.value;
    return std::nullopt;
}

}  // namespace metrics_test
