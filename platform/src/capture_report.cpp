/*
 * Relays a capture's states and samples to its listener under one mutex, so listener calls never
 * overlap. States that arrive before release() are copied, texts included, into kept_ and replayed
 * in order by release(); samples that arrive then are dropped but still answered true. After
 * close(), kept states are discarded and every call returns without reaching the listener.
 */
#include "capture_report.h"

namespace norvadds {

namespace {

// Copies the caller's text so a kept state outlives the caller's pointer; NULL stays apart from ""
// as nullopt.
std::optional<std::string> kept_text(const char *text) {
    return text == nullptr ? std::nullopt : std::optional<std::string>(text);
}

const char *text_of(const std::optional<std::string> &text) { return text ? text->c_str() : nullptr; }

}  // namespace

CaptureReport::CaptureReport(const dds_CaptureListener &listener) : listener_(listener) {}

void CaptureReport::state(dds_CaptureState state, const char *description, const char *reason) {
    std::lock_guard lock(calls_);
    if (closed_) return;
    KeptState kept{state, kept_text(description), kept_text(reason)};
    if (held_) kept_.push_back(std::move(kept));
    else report(kept);
}

bool CaptureReport::sample(const dds_CaptureSample &sample) {
    std::lock_guard lock(calls_);
    if (closed_) return false;
    if (!held_) listener_.on_sample(listener_.context, &sample);
    return true;
}

void CaptureReport::release() {
    std::lock_guard lock(calls_);
    held_ = false;
    if (!closed_)
        for (const KeptState &kept : kept_) report(kept);
    kept_.clear();
}

void CaptureReport::close() {
    std::lock_guard lock(calls_);
    closed_ = true;
    kept_.clear();
}

bool CaptureReport::closed() const {
    std::lock_guard lock(calls_);
    return closed_;
}

void CaptureReport::report(const KeptState &kept) {
    listener_.on_state(listener_.context, kept.state, text_of(kept.description), text_of(kept.reason));
}

}  // namespace norvadds
