// What the snapshot says of the recording being made (--record) or replayed (--replay): the
// samples it dropped, and whether the moment shown lies in a gap, where samples were dropped
// while recording and the picture may lack what they carried.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// A span of a recording over which samples were dropped, in seconds from its start.
struct SnapshotGap {
    double from_sec = 0;
    double to_sec = 0;
    uint64_t dropped_samples = 0;
};

struct SnapshotRecording {
    uint64_t dropped_samples = 0;    // while recording: so far; in a replay: in the whole recording
    std::optional<SnapshotGap> gap;  // in a replay: the gap the moment shown lies in
    std::string cannot_store;        // while recording: why samples cannot be stored now; else empty
};

// "dropped_samples", "incomplete" (the moment shown lies in a gap), then "gap" when it does and
// "cannot_store" while storing fails.
nlohmann::ordered_json recording_json(const SnapshotRecording &recording);
