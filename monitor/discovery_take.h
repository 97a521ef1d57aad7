// The skeleton shared by the discovery handlers and the node lists' handler: one take of at most
// eight samples, then each sample, shown to the sample tap and handled, under the monitor's lock.
#pragma once

#include <mutex>

#include "orrery_monitor.h"
#include "taken_samples.h"

// handle(monitor, key, data): key is the sample's instance key (its entity id reversed back when
// reversed_key), data is null for a sample without data.
template <typename Handle>
void handle_discovery(const dds_DataReader *reader, bool reversed_key, Handle handle) {
    TakenSamples samples(reader, DISCOVERY_TAKE_MAX);
    if (!samples.taken()) return;
    orrery_monitor *monitor = orrery_monitor_get_instance();
    if (monitor == nullptr) return;
    for (uint32_t i = 0; i < samples.data_length(); ++i) {
        const dds_SampleInfo *info = samples.info(i);
        if (info == nullptr || info->instance_handle == nullptr) continue;
        DDS_EntityKey_t key = key_from_instance(info, reversed_key);
        std::lock_guard<std::mutex> lock(monitor->lock);
        samples.show_to_tap(i);
        handle(monitor, key, samples.data(i));
        monitor->discovery_samples_handled.fetch_add(1, std::memory_order_relaxed);
    }
}

