// The --replay launch option: the recording opened and checked before anything starts, and the
// DDS library pointed at its in-process transport, where the recording's samples are injected
// instead of joining the domain.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "launch_options.h"
#include "recording_file.h"
#include "replay_pace.h"

// The recorded moment a replay shows: its time, its arrival since the recording started, and the
// gap of the recording it lies in (null when none: no sample around it was dropped).
struct ReplayedMoment {
    std::chrono::system_clock::time_point time;
    int64_t at_ns = 0;
    const RecordingGap *gap = nullptr;
};

class ReplaySource {
public:
    // nullptr with *error set when the recording cannot be replayed or --at names no moment of
    // it ("FILE: ... the recording covers HH:MM:SS–HH:MM:SS ..." for one past its end).
    static std::unique_ptr<ReplaySource> open(const LaunchOptions &options, std::string *error);
    // Removes the library's configuration written for the replay.
    ~ReplaySource();
    ReplaySource(const ReplaySource &) = delete;
    ReplaySource &operator=(const ReplaySource &) = delete;

    const RecordingFile &file() const { return *file_; }

    // Replays the recording into the monitor up to the moment --at names (or to its end) on the
    // calling thread, at pace, and waits until the monitor has handled it all. The samples
    // skipped as malformed or refused, and those dropped while recording, are counted in the
    // log; a moment shown that lies in a gap is logged as an incomplete picture. *shown: the
    // recorded moment the monitor now shows (where it got to when the pace was stopped). False
    // with *error set when the file cannot be read to that moment.
    bool play(ReplayPace *pace, ReplayedMoment *shown, std::string *error) const;

private:
    ReplaySource() = default;
    bool use_in_process_transport(std::string *error);

    std::unique_ptr<RecordingFile> file_;
    int64_t until_ns_ = -1;
    std::string library_config_path_;
};
