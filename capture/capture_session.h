// One capture of a topic's samples for the Data Capture page and the --capture mode: it owns the
// library's capture reader for as long as it lives, and keeps what arrives (the state, the type,
// the newest samples) until the main thread takes it. Samples beyond the newest kKeptSamples are
// dropped, oldest first, so a fast writer never builds a backlog.
#pragma once

#include <norvadds/capture.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "capture_type.h"
#include "entity_key.h"

namespace capture {

struct CapturedSample {
    dds_Time_t source_timestamp;
    DDS_EntityKey_t writer_key;  // as the monitor files the writer; all zero when not known
    std::vector<uint8_t> bytes;  // encapsulation header first
};

struct CaptureTarget {
    DDS_EntityKey_t endpoint_key;  // as the monitor files the endpoint
    bool is_writer = true;
    dds_CaptureMode mode = dds_CAPTURE_DECODED;
    bool own_partitions = true;           // the endpoint's own; else partitions below
    std::vector<std::string> partitions;  // empty: the default partition
    dds_Duration_t minimum_separation = {0, 0};
    dds_Duration_t type_lookup_timeout = {5, 0};
};

// What arrived since the previous take.
struct CaptureNews {
    bool state_changed = false;
    dds_CaptureState state = dds_CAPTURE_STARTING;
    std::string reason;      // with a final state
    TypePtr type;            // once reading in decoded mode, when its description could be read
    std::string type_error;  // why the description could not be read
    std::vector<CapturedSample> samples;  // oldest first
    uint64_t dropped = 0;    // samples that arrived but were replaced by newer ones before a take
};

class CaptureSession {
public:
    static constexpr size_t kKeptSamples = 100;

    // wake runs on a DDS thread when something arrives and nothing was waiting; it must not
    // block (the window queues an idle callback).
    CaptureSession(dds_DomainParticipant *participant, const CaptureTarget &target, std::function<void()> wake);
    // Stops the capture: its reader is deleted before this returns.
    ~CaptureSession();
    CaptureSession(const CaptureSession &) = delete;
    CaptureSession &operator=(const CaptureSession &) = delete;

    CaptureNews take();

private:
    static void on_state(void *context, dds_CaptureState state, const char *type_description, const char *reason);
    static void on_sample(void *context, const dds_CaptureSample *sample);
    void arrived();  // under mutex_

    std::function<void()> wake_;
    std::mutex mutex_;
    CaptureNews news_;
    std::deque<CapturedSample> samples_;
    bool waiting_ = false;  // something arrived since the last take
    dds_Capture *capture_ = nullptr;
};

// The capture of a monitored endpoint's topic in the endpoint's own partitions, with the minimum
// separation of the monitor's configuration (/DATA_CAPTURE).
CaptureTarget capture_target(const DDS_EntityKey_t &endpoint, bool is_writer, dds_CaptureMode mode);

// The monitor's DDS participant (on the configured domain), or null.
dds_DomainParticipant *monitor_participant();

// The line the page shows in place of samples, or empty when samples may come.
std::string state_explanation(dds_CaptureState state, const std::string &reason, bool is_writer);

}  // namespace capture
