/*
 * Checks a caller's capture request and copies it into the library's own form, turning down an
 * unknown mode, a bad duration or a NULL partition name before anything is kept.
 */
#include "capture_request.h"

#include <cstring>

namespace norvadds {

namespace {

constexpr uint32_t kNanosecondsPerSecond = 1000000000u;

// An infinite duration passes whatever its nanoseconds are; otherwise seconds must not be negative
// and nanoseconds must stay below one second, so {1, 999999999} passes and {1, 1000000000} fails.
bool valid_duration(const dds_Duration_t &duration) {
    if (duration.sec == dds_DURATION_INFINITE_SEC) return true;
    return duration.sec >= 0 && duration.nanosec < kNanosecondsPerSecond;
}

// The mode as the caller's bytes give it: a C caller may store any number in the enumeration,
// which C++ may not even load as one.
std::optional<dds_CaptureMode> mode_of(const dds_CaptureRequest &request) {
    static_assert(sizeof request.mode == sizeof(int), "a C enumeration is stored as an int");
    int mode;
    std::memcpy(&mode, &request.mode, sizeof mode);
    if (mode != dds_CAPTURE_DECODED && mode != dds_CAPTURE_RAW) return std::nullopt;
    return static_cast<dds_CaptureMode>(mode);
}

}  // namespace

std::optional<CaptureRequest> copy_capture_request(const dds_CaptureRequest &request) {
    const std::optional<dds_CaptureMode> mode = mode_of(request);
    if (!mode) return std::nullopt;
    if (!valid_duration(request.minimum_separation) || !valid_duration(request.type_lookup_timeout))
        return std::nullopt;
    CaptureRequest copy;
    std::copy(std::begin(request.endpoint_key), std::end(request.endpoint_key), copy.endpoint_key.begin());
    copy.endpoint_is_writer = request.endpoint_is_writer != 0;
    copy.mode = *mode;
    copy.minimum_separation = request.minimum_separation;
    copy.type_lookup_timeout = request.type_lookup_timeout;
    // A NULL partition array leaves partitions as nullopt (the endpoint's own); a non-NULL one
    // with partition_count 0 gives an empty list (the default partition). Any NULL name turns down
    // the whole request.
    if (request.partitions != nullptr) {
        copy.partitions.emplace();
        for (uint32_t i = 0; i < request.partition_count; ++i) {
            if (request.partitions[i] == nullptr) return std::nullopt;
            copy.partitions->emplace_back(request.partitions[i]);
        }
    }
    return copy;
}

}  // namespace norvadds
