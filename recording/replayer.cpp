#include "replayer.h"

#include <norvadds/injection.h>

#include <cstring>

ReplayOutcome replay_recording(const RecordingFile &file, ReplayPace *pace, int64_t until_ns) {
    ReplayOutcome outcome;
    const char *last_reader = "";
    auto inject = [&](const RecordedSample &sample) {
        if (until_ns >= 0 && sample.at_ns > until_ns) return false;
        // A jump's samples are all handled before the replay pauses at its moment.
        if (pace->ends_catch_up(sample.at_ns)) norvadds_inject_flush();
        if (!pace->wait_until_due(sample.at_ns)) return false;
        // Each reader has a listener thread of its own: the samples of the reader before are
        // handled first, so that the monitor sees them in recorded order (a description after
        // the discovery of its entity, statistics after its description).
        if (strcmp(sample.reader_name, last_reader) != 0) norvadds_inject_flush();
        last_reader = sample.reader_name;
        if (norvadds_inject(sample.reader_name, sample.data, sample.key) == dds_RETCODE_OK)
            ++outcome.injected;
        else
            ++outcome.rejected;
        return true;
    };
    outcome.complete = file.walk(inject, &outcome.malformed, &outcome.error, &outcome.first_malformed);
    norvadds_inject_flush();
    return outcome;
}
