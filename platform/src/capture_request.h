// A capture request as the library keeps it: the caller's request copied, partitions included,
// since the caller's texts are valid during the call only.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "norvadds/capture.h"

namespace norvadds {

struct CaptureRequest {
    std::array<unsigned char, 16> endpoint_key{};
    bool endpoint_is_writer = true;
    dds_CaptureMode mode = dds_CAPTURE_DECODED;
    // nullopt: the endpoint's own partitions; empty: the default partition.
    std::optional<std::vector<std::string>> partitions;
    dds_Duration_t minimum_separation{};
    dds_Duration_t type_lookup_timeout{};
};

// The copy, or nullopt for a request the header rules out (an unknown mode, a NULL partition
// name, a duration with more than a second of nanoseconds that is not infinite).
std::optional<CaptureRequest> copy_capture_request(const dds_CaptureRequest &request);

}  // namespace norvadds
