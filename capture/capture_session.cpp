/*
 * Bridges the DDS library's capture callbacks to the main thread. The constructor turns a
 * CaptureTarget into a library request and registers two static callbacks whose context is the
 * session itself. On a DDS thread, those callbacks record state changes and sample copies under
 * mutex_, and arrived() calls wake_ only on the first arrival since the last take(). The main
 * thread then drains everything at once with take(). The free functions build a target from the
 * monitor's configuration and find the monitor's participant, and state_explanation turns a state
 * into the page's text.
 */
#include "capture_session.h"

#include <algorithm>
#include <cstring>

#include "orrery_config.h"
#include "type_description.h"

namespace capture {

namespace {

// The library speaks of endpoints by their discovery samples' keys; the monitor files them with
// the entity id reversed.
DDS_EntityKey_t swapped_entity_id(const unsigned char key[16]) {
    DDS_EntityKey_t out;
    memcpy(out.value, key, sizeof out.value);
    reverse_entity_id(&out);
    return out;
}

}  // namespace

CaptureSession::CaptureSession(dds_DomainParticipant *participant, const CaptureTarget &target,
                               std::function<void()> wake)
    : wake_(std::move(wake)) {
    // These pointers point into target's strings and into this local vector, so they are valid
    // only while the constructor runs.
    std::vector<const char *> partitions;
    for (const std::string &name : target.partitions) partitions.push_back(name.c_str());
    dds_CaptureRequest request{};
    DDS_EntityKey_t library_key = swapped_entity_id(target.endpoint_key.value);
    memcpy(request.endpoint_key, library_key.value, sizeof request.endpoint_key);
    request.endpoint_is_writer = target.is_writer;
    request.mode = target.mode;
    request.partitions = target.own_partitions ? nullptr : partitions.data();
    request.partition_count = target.own_partitions ? 0 : static_cast<uint32_t>(partitions.size());
    request.minimum_separation = target.minimum_separation;
    request.type_lookup_timeout = target.type_lookup_timeout;
    // The callbacks reach the session through its address, so it must stay in place while the
    // capture runs; the deleted copy operations also leave it without implicit moves.
    dds_CaptureListener listener{&CaptureSession::on_state, &CaptureSession::on_sample, this};
    capture_ = dds_DomainParticipant_start_capture(participant, &request, &listener);
    // A refusal is recorded as news, and waiting_ is set without calling wake, so the owner learns
    // of it from its first take().
    if (capture_ == nullptr) {
        std::lock_guard<std::mutex> lock(mutex_);
        news_.state_changed = true;
        news_.state = dds_CAPTURE_FAILED;
        news_.reason = "the DDS library refused the capture";
        waiting_ = true;
    }
}

CaptureSession::~CaptureSession() { dds_Capture_stop(capture_); }

CaptureNews CaptureSession::take() {
    std::lock_guard<std::mutex> lock(mutex_);
    // State, reason and type stay in news_ after a take, so each later take repeats the last state
    // with state_changed false until a callback changes it.
    CaptureNews out = news_;
    out.samples.assign(std::make_move_iterator(samples_.begin()), std::make_move_iterator(samples_.end()));
    samples_.clear();
    news_.state_changed = false;
    news_.dropped = 0;
    waiting_ = false;
    return out;
}

void CaptureSession::on_state(void *context, dds_CaptureState state, const char *type_description,
                              const char *reason) {
    auto *self = static_cast<CaptureSession *>(context);
    ParsedType parsed;
    // Parsing runs before the lock so take() is not held up; without a description, parsed stays
    // default and still replaces the previous type and error.
    if (type_description != nullptr) parsed = parse_type_description(type_description);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->news_.state_changed = true;
    self->news_.state = state;
    self->news_.reason = reason != nullptr ? reason : "";
    self->news_.type = parsed.type;
    self->news_.type_error = parsed.error;
    self->arrived();
}

void CaptureSession::on_sample(void *context, const dds_CaptureSample *sample) {
    auto *self = static_cast<CaptureSession *>(context);
    CapturedSample copy{sample->source_timestamp, swapped_entity_id(sample->writer_key),
                        std::vector<uint8_t>(sample->data, sample->data + sample->size)};
    std::lock_guard<std::mutex> lock(self->mutex_);
    // Example: 105 samples between two takes leave the newest 100 in samples_ and dropped at 5.
    if (self->samples_.size() == kKeptSamples) {
        self->samples_.pop_front();
        ++self->news_.dropped;
    }
    self->samples_.push_back(std::move(copy));
    self->arrived();
}

void CaptureSession::arrived() {
    // wake_ runs with mutex_ held, so calling take() from inside it would lock the same std::mutex
    // twice.
    if (waiting_) return;
    waiting_ = true;
    if (wake_) wake_();
}

CaptureTarget capture_target(const DDS_EntityKey_t &endpoint, bool is_writer, dds_CaptureMode mode) {
    CaptureTarget target;
    target.endpoint_key = endpoint;
    target.is_writer = is_writer;
    target.mode = mode;
    if (const orrery_config *config = ORRERY_CONFIG.load()) {
        // A negative separation filters nothing; nanoseconds past a second carry into seconds.
        int64_t sec = int64_t(config->capture_minimum_separation_sec) + config->capture_minimum_separation_nanosec / 1000000000u;
        uint32_t nanosec = config->capture_minimum_separation_nanosec % 1000000000u;
        // Example: 1 s and 2500000000 ns give sec 3 and nanosec 500000000. The seconds are capped
        // at INT32_MAX, and a negative total keeps the zero default.
        if (sec >= 0) target.minimum_separation = {int32_t(std::min<int64_t>(sec, INT32_MAX)), nanosec};
    }
    return target;
}

dds_DomainParticipant *monitor_participant() {
    const orrery_config *config = ORRERY_CONFIG.load();
    dds_DomainParticipantFactory *factory = dds_DomainParticipantFactory_get_instance();
    if (config == nullptr || factory == nullptr) return nullptr;
    return dds_DomainParticipantFactory_lookup_participant(factory, config->domain_id);
}

std::string state_explanation(dds_CaptureState state, const std::string &reason, bool is_writer) {
    const char *endpoint = is_writer ? "writer" : "reader";
    switch (state) {
    case dds_CAPTURE_STARTING:
        return "looking up the type…";
    case dds_CAPTURE_READING:
        return "";
    case dds_CAPTURE_NO_TYPE_INFORMATION:
        return std::string("no type information from this ") + endpoint +
               " (its DDS implementation did not send any)";
    case dds_CAPTURE_TYPE_LOOKUP_TIMED_OUT:
        return "type lookup timed out";
    case dds_CAPTURE_ENDPOINT_UNKNOWN:
        return std::string("this ") + endpoint + " is not on the domain";
    case dds_CAPTURE_NOT_AVAILABLE:
        return "data capture is not available with this DDS transport";
    // This state and any value outside the listed cases reach the line below; a refused request
    // reads "capture failed: the DDS library refused the capture".
    case dds_CAPTURE_FAILED:
        break;
    }
    return "capture failed: " + (reason.empty() ? std::string("no reason given") : reason);
}

}  // namespace capture
