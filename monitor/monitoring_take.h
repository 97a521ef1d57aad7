// The skeleton shared by the description and statistics handlers: every available sample in
// one take, the monitor from the reader's context slot 0, each sample shown to the sample tap and,
// when it carries data, handled, under the monitor's lock.
#pragma once

#include <mutex>

#include "orrery_monitor.h"
#include "taken_samples.h"

template <typename Sample, typename Handle>
void handle_monitoring_samples(const dds_DataReader *reader, Handle handle) {
    TakenSamples samples(reader, dds_LENGTH_UNLIMITED);
    if (!samples.taken()) return;
    auto *monitor = static_cast<orrery_monitor *>(dds_Entity_get_context(reader, 0));
    for (uint32_t i = 0; i < samples.info_length(); ++i) {
        const void *data = samples.data(i);
        std::lock_guard<std::mutex> lock(monitor->lock);
        samples.show_to_tap(i);
        if (carries_data(samples.info(i), data)) handle(monitor, static_cast<const Sample *>(data));
    }
}
