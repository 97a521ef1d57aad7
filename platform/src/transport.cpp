/*
 * Chooses the transport from the library configuration. With transport none it is an in-process
 * transport whose connect always succeeds; otherwise make_cyclone_transport builds it. The base
 * start_capture reports capture as unavailable.
 */
#include "transport.h"

#include "cyclone/cyclone_transport.h"

namespace norvadds {

std::unique_ptr<TransportCapture> Transport::start_capture(_dds_DomainParticipant &, const CaptureRequest &,
                                                           const std::shared_ptr<CaptureReport> &report) {
    // Reports a final state and returns nullptr, so the caller has nothing to stop.
    report->state(dds_CAPTURE_NOT_AVAILABLE, nullptr,
                  "this transport cannot capture: it reaches no network (DDS/transport is none)");
    return nullptr;
}

namespace {

// Nothing to connect: samples arrive through the testing hooks only.
class InProcessTransport : public Transport {
public:
    bool connect(_dds_DomainParticipant &) override { return true; }
};

}  // namespace

std::unique_ptr<Transport> make_transport(const LibraryConfig &config) {
    if (config.transport == TransportKind::none) return std::make_unique<InProcessTransport>();
    return make_cyclone_transport(config);
}

}  // namespace norvadds
