/*
 * Builds a snapshot's recording note from the replay's file when replaying, else from the live
 * recorder's state.
 */
#include "recording_note.h"

#include "recording_session.h"

std::optional<SnapshotRecording> recording_note(const ReplaySource *replay, const RecordingGap *gap) {
    SnapshotRecording note;
    if (replay != nullptr) {
        note.dropped_samples = replay->file().dropped_samples();
        // Gap bounds go from nanoseconds to seconds, e.g. 2500000000 ns becomes 2.5 s.
        if (gap != nullptr) note.gap = SnapshotGap{gap->from_ns / 1e9, gap->to_ns / 1e9, gap->dropped};
        return note;
    }
    const Recorder *recorder = recording_in_progress();
    if (recorder == nullptr) return std::nullopt;
    RecorderState state = recorder->state();
    note.dropped_samples = state.dropped;
    note.cannot_store = state.cannot_store;
    return note;
}
