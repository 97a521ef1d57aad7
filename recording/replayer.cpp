#include "replayer.h"

#include <norvadds/injection.h>

ReplayOutcome replay_recording(const RecordingFile &file, ReplayPace *pace, int64_t until_ns) {
    ReplayOutcome outcome;
    auto inject = [&](const RecordedSample &sample) {
        if (until_ns >= 0 && sample.at_ns > until_ns) return false;
        if (!pace->wait_until_due(sample.at_ns)) return false;
        if (norvadds_inject(sample.reader_name, sample.data, sample.key) == dds_RETCODE_OK)
            ++outcome.injected;
        else
            ++outcome.rejected;
        return true;
    };
    outcome.complete = file.walk(inject, &outcome.malformed, &outcome.error);
    norvadds_inject_flush();
    return outcome;
}
