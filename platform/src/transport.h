// How participants reach the network. The core only asks the transport to connect each new
// participant and to start captures; a transport hands what it receives to the participant's
// readers through Reader::deliver, and stops doing so when it is destroyed (before the
// participants are).
#pragma once

#include <memory>

#include "capture_report.h"
#include "capture_request.h"
#include "library_config.h"

struct _dds_DomainParticipant;

namespace norvadds {

// A transport's part of a running capture: its reader, deleted with it. Destroyed after the
// capture's report is closed, before the transport.
class TransportCapture {
public:
    virtual ~TransportCapture() = default;
};

class Transport {
public:
    virtual ~Transport() = default;
    // false, with the reason logged, when the participant cannot be connected.
    virtual bool connect(_dds_DomainParticipant &participant) = 0;
    // Called after the participant's name has been set, for transports that announce it.
    virtual void name_changed(_dds_DomainParticipant &) {}
    // Called when the participant's built-in subscriber is asked for, before its readers are used.
    virtual void subscriber_requested(_dds_DomainParticipant &) {}
    // Starts capturing the endpoint the request names, reporting through report (which holds
    // what it is told until start has ended). nullptr when a final state has been reported and
    // nothing is left to stop. By default the transport cannot capture.
    virtual std::unique_ptr<TransportCapture> start_capture(_dds_DomainParticipant &participant,
                                                            const CaptureRequest &request,
                                                            const std::shared_ptr<CaptureReport> &report);
};

std::unique_ptr<Transport> make_transport(const LibraryConfig &config);

}  // namespace norvadds
