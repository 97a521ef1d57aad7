// The capture's C API: the handle is registered with the factory from start to stop, so that a
// stop after shutdown (or a second stop) finds nothing and does nothing, and shutdown stops
// what is left.
#include "norvadds/capture.h"

#include "capture_handle.h"
#include "factory.h"

dds_Capture::dds_Capture(const dds_CaptureListener &listener)
    : report(std::make_shared<norvadds::CaptureReport>(listener)) {}

dds_Capture::~dds_Capture() {
    report->close();
    transport_part.reset();
}

extern "C" {

dds_Capture *dds_DomainParticipant_start_capture(dds_DomainParticipant *handle, const dds_CaptureRequest *request,
                                                 const dds_CaptureListener *listener) {
    if (request == nullptr || listener == nullptr || listener->on_state == nullptr ||
        listener->on_sample == nullptr)
        return nullptr;
    std::optional<norvadds::CaptureRequest> copy = norvadds::copy_capture_request(*request);
    if (!copy) return nullptr;
    auto capture = std::make_unique<dds_Capture>(*listener);
    dds_Capture *started = capture.get();
    const std::shared_ptr<norvadds::CaptureReport> report = capture->report;
    {
        std::unique_lock lock(norvadds::lifetime_lock());
        norvadds::Participant *participant = norvadds::find_live<norvadds::Participant>(handle);
        norvadds::Factory *factory = norvadds::current_factory();
        if (participant == nullptr || factory == nullptr) return nullptr;
        capture->transport_part = factory->transport->start_capture(*participant, *copy, report);
        factory->captures.push_back(std::move(capture));
    }
    // Outside the lock, so that the listener may call the library.
    report->release();
    return started;
}

void dds_Capture_stop(dds_Capture *handle) {
    if (handle == nullptr) return;
    std::unique_ptr<dds_Capture> capture;
    {
        std::unique_lock lock(norvadds::lifetime_lock());
        norvadds::Factory *factory = norvadds::current_factory();
        if (factory != nullptr) capture = factory->take_capture(handle);
    }
    // Destroyed outside the lock: closing waits for a listener call under way, which may call
    // the library.
    capture.reset();
}

}  // extern "C"
