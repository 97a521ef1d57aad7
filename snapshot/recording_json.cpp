/*
 * Maps a SnapshotRecording onto JSON. "incomplete" is derived from whether a gap is present, so it
 * and the "gap" key always agree.
 */
#include "recording_json.h"

nlohmann::ordered_json recording_json(const SnapshotRecording &recording) {
    nlohmann::ordered_json json{{"dropped_samples", recording.dropped_samples},
                                {"incomplete", recording.gap.has_value()}};
    if (recording.gap)
        json["gap"] = {{"from_sec", recording.gap->from_sec},
                       {"to_sec", recording.gap->to_sec},
                       {"dropped_samples", recording.gap->dropped_samples}};
    if (!recording.cannot_store.empty()) json["cannot_store"] = recording.cannot_store;
    return json;
}
