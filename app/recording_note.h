// What a snapshot says of the recording being made (--record) or replayed (--replay).
#pragma once

#include <optional>

#include "recording_json.h"
#include "replay_source.h"

// Of the replay (its drops, and gap: the gap of the moment shown, or null), else of the
// recording being made; nullopt when there is neither.
std::optional<SnapshotRecording> recording_note(const ReplaySource *replay, const RecordingGap *gap);
