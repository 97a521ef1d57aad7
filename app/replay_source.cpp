/*
 * Opens a recording for --replay and resolves the --at moment against the recording's start and
 * covered end. It writes a temporary DDS library configuration with no network transport, named by
 * VODAZADA_CONFIG. play feeds the recorded samples in up to that moment and logs how many were
 * injected, malformed, refused and dropped. It also reports the moment shown and any gap it lies
 * in. The destructor removes the temporary file.
 */
#include "replay_source.h"

#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "orrery_log.h"
#include "orrery_logger.h"
#include "replay_moment.h"
#include "replayer.h"

namespace {

// The library's configuration for a replay: no network, the monitoring readers present.
const char IN_PROCESS_CONFIG[] = "DDS:\n  transport: none\nMONITORING:\n  subscription: true\n";

// The recording covers its samples and its gaps: a recording that ended while the disk was full
// ends with a gap, whose moments replay as an incomplete picture.
int64_t covered_end_ns(const RecordingFile &file) {
    int64_t end = file.end_at_ns();
    // A gap's end is capped at latest_at_ns: with end_at_ns at 10 s, a gap to 14 s and
    // latest_at_ns at 12 s, the covered end is 12 s.
    for (const RecordingGap &gap : file.gaps()) end = std::max(end, std::min(gap.to_ns, file.latest_at_ns()));
    return end;
}

}  // namespace

std::unique_ptr<ReplaySource> ReplaySource::open(const LaunchOptions &options, std::string *error) {
    std::unique_ptr<ReplaySource> source(new ReplaySource());
    source->file_ = RecordingFile::open(options.replay_path, error);
    if (source->file_ == nullptr) return nullptr;
    const RecordingFile &file = *source->file_;
    if (!options.replay_at.empty()) {
        // The moment is resolved against the file's start time, then checked against the covered
        // end, so a moment inside a trailing gap is accepted.
        if (!resolve_replay_moment(options.replay_at, file.start_time_ns(), &source->until_ns_, error)) return nullptr;
        if (!replay_moment_within(options.replay_at, source->until_ns_, file.start_time_ns(), covered_end_ns(file),
                                  error)) {
            *error = file.path() + ": " + *error;
            return nullptr;
        }
    }
    // Written last, so a recording or moment that fails leaves no temporary file and no change to
    // the environment.
    if (!source->use_in_process_transport(error)) return nullptr;
    return source;
}

bool ReplaySource::play(ReplayPace *pace, ReplayedMoment *shown, std::string *error) const {
    ReplayOutcome outcome = replay_recording(*file_, pace, until_ns_);
    const unsigned long long dropped = file_->dropped_samples();
    ORRERY_LOG_WRITE(ORRERY_LOG.load(), ORRERY_LOG_INFO,
                     "Main Replayed %llu samples of %s; %llu malformed ones skipped, %llu refused; "
                     "%llu were dropped while recording",
                     static_cast<unsigned long long>(outcome.injected), file_->path().c_str(),
                     static_cast<unsigned long long>(outcome.malformed),
                     static_cast<unsigned long long>(outcome.rejected), dropped);
    if (outcome.malformed == 1)
        ORRERY_LOG_WRITE(ORRERY_LOG.load(), ORRERY_LOG_WARN, "Main %s: 1 damaged row skipped: %s",
                         file_->path().c_str(), outcome.first_malformed.c_str());
    else if (outcome.malformed > 1)
        ORRERY_LOG_WRITE(ORRERY_LOG.load(), ORRERY_LOG_WARN, "Main %s: %llu damaged rows skipped; the first, %s",
                         file_->path().c_str(), static_cast<unsigned long long>(outcome.malformed),
                         outcome.first_malformed.c_str());
    if (dropped > 0)
        ORRERY_LOG_WRITE(ORRERY_LOG.load(), ORRERY_LOG_WARN,
                         "Main %s: %llu samples were dropped while recording", file_->path().c_str(), dropped);
    // A replay stopped before the moment asked shows where it got to.
    shown->at_ns = until_ns_ >= 0 && !pace->stopped() ? until_ns_ : pace->position_ns();
    shown->time = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::nanoseconds(file_->clock_ns(shown->at_ns))));
    shown->gap = file_->gap_at(shown->at_ns);
    if (shown->gap != nullptr)
        ORRERY_LOG_WRITE(ORRERY_LOG.load(), ORRERY_LOG_WARN,
                         "Main %s: the picture at %.3f s is incomplete: %llu samples were dropped while recording "
                         "between %.3f s and %.3f s",
                         file_->path().c_str(), shown->at_ns / 1e9,
                         static_cast<unsigned long long>(shown->gap->dropped), shown->gap->from_ns / 1e9,
                         shown->gap->to_ns / 1e9);
    *error = outcome.error;
    return outcome.complete;
}

ReplaySource::~ReplaySource() {
    if (!library_config_path_.empty()) unlink(library_config_path_.c_str());
}

// Written to a file of its own, which VODAZADA_CONFIG then names.
bool ReplaySource::use_in_process_transport(std::string *error) {
    std::string path = std::string(g_get_tmp_dir()) + "/vodazada_replay_XXXXXX.yaml";
    // mkstemps keeps the 5-character suffix ".yaml", replaces the XXXXXX and creates the file
    // exclusively.
    int fd = mkstemps(path.data(), 5);
    // Minus one leaves out the terminating NUL; a short write counts as a failure.
    bool written = fd >= 0 && write(fd, IN_PROCESS_CONFIG, sizeof IN_PROCESS_CONFIG - 1) ==
                                  static_cast<ssize_t>(sizeof IN_PROCESS_CONFIG - 1);
    // The path is kept whenever the file was created, even if writing failed, so the destructor
    // still unlinks it.
    if (fd >= 0) {
        library_config_path_ = path;
        close(fd);
    }
    if (!written) {
        *error = "Cannot write the DDS library's configuration for the replay in " + path + ": " + strerror(errno);
        return false;
    }
    // Replaces the VODAZADA_CONFIG that orrery_choose_config_files set, since open runs after it.
    setenv("VODAZADA_CONFIG", path.c_str(), 1);
    return true;
}
