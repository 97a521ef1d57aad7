// What a capture tells its listener, kept to the header's rules: calls never overlap, none
// comes after close() returns, and none reaches the listener before start has ended. While
// held (from construction to release()), states are kept and samples dropped, so that the
// first state reported is the one start reports, whichever thread reported it. Shared by the
// capture's handle and the transport's threads that report, any of which may outlive the other.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "norvadds/capture.h"

namespace norvadds {

class CaptureReport {
public:
    explicit CaptureReport(const dds_CaptureListener &listener);
    CaptureReport(const CaptureReport &) = delete;
    CaptureReport &operator=(const CaptureReport &) = delete;

    // description and reason may be NULL.
    void state(dds_CaptureState state, const char *description, const char *reason);
    // false once closed, so that a reader can stop taking.
    bool sample(const dds_CaptureSample &sample);
    // Reports the states kept while held, then passes calls on as they come.
    void release();
    // Waits for a call under way; no call reaches the listener afterwards.
    void close();
    bool closed() const;

private:
    struct KeptState {
        dds_CaptureState state;
        std::optional<std::string> description, reason;
    };
    void report(const KeptState &kept);

    const dds_CaptureListener listener_;
    mutable std::mutex calls_;  // held during each listener call
    bool held_ = true;
    bool closed_ = false;
    std::vector<KeptState> kept_;
};

}  // namespace norvadds
