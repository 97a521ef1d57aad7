// A captured sample as the Data Capture page shows it (a heading with its source time and
// writer, then its fields or, without a type, its bytes as a hex dump) and as one JSON line of
// the --capture mode.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "capture_session.h"

namespace capture {

// UTC with nanoseconds: "2026-12-13T19:20:01.123456789Z"; a time before 1970 or with
// nanoseconds past a second as "<sec> s <nanosec> ns".
std::string source_time_text(const dds_Time_t &time);

// "<time>  writer <key>", then the fields two spaces in (type given) or the hex dump (none).
std::vector<std::string> sample_page_lines(const CapturedSample &sample, const CaptureType *type);

// {"source_timestamp", "writer", "sample": {...}} with a type, {..., "bytes": "<hex>"} without;
// "error" is added when decoding stopped early.
nlohmann::ordered_json sample_json(const CapturedSample &sample, const CaptureType *type);

}  // namespace capture
