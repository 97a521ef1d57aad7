// A running capture as the library holds it: its report and the transport's part. Destroying
// it stops the capture: the report closes first (no listener call afterwards), then the
// transport's part goes with its reader.
#pragma once

#include <memory>

#include "capture_report.h"
#include "norvadds/capture.h"
#include "transport.h"

struct dds_Capture {
    explicit dds_Capture(const dds_CaptureListener &listener);
    ~dds_Capture();
    dds_Capture(const dds_Capture &) = delete;
    dds_Capture &operator=(const dds_Capture &) = delete;

    const std::shared_ptr<norvadds::CaptureReport> report;
    std::unique_ptr<norvadds::TransportCapture> transport_part;
};

namespace norvadds {
using Capture = dds_Capture;
}  // namespace norvadds
