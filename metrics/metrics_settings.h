// What the metrics endpoint needs from the launch mode that serves it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "recording_json.h"

struct MetricsSettings {
    std::string version;        // for vodazada_build_info
    bool per_endpoint = true;   // false (--metrics-detail=topic): no per-writer and per-reader series
    // The domain the monitor shows (the configuration's, or a replayed recording's), asked at
    // each /snapshot.json; null: the configuration's.
    std::function<int32_t()> domain_id;
    // The recording being made or replayed, asked at each request; null or nullopt: none.
    std::function<std::optional<SnapshotRecording>()> recording;
};
