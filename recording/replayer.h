// Replay: the samples of a recording fed to the live participant's readers through the library's
// injection path (norvadds/injection.h), at the pace's speed, up to a moment or to the end.
#pragma once

#include <cstdint>
#include <string>

#include "recording_file.h"
#include "replay_pace.h"

struct ReplayOutcome {
    uint64_t injected = 0;
    uint64_t malformed = 0;        // skipped: damaged rows (RecordingFile::walk)
    std::string first_malformed;   // which row was the first skipped, and why
    uint64_t rejected = 0;         // the library refused them (no such reader)
    bool complete = true;          // false when the file could not be read to the end (see error)
    std::string error;
};

// Replays the samples recorded at or before until_ns (nanoseconds since the start; negative for
// all), waiting on pace for each, until it is stopped; then waits until the monitor has handled
// every sample injected. Runs on the calling thread, which must not be a listener's.
ReplayOutcome replay_recording(const RecordingFile &file, ReplayPace *pace, int64_t until_ns);
