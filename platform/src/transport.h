// How participants reach the network. The core only asks the transport to connect each new
// participant; a transport hands what it receives to the participant's readers through
// Reader::deliver, and stops doing so when it is destroyed (before the participants are).
#pragma once

#include <memory>

#include "library_config.h"

struct _dds_DomainParticipant;

namespace norvadds {

class Transport {
public:
    virtual ~Transport() = default;
    // false, with the reason logged, when the participant cannot be connected.
    virtual bool connect(_dds_DomainParticipant &participant) = 0;
    // Called after the participant's name has been set, for transports that announce it.
    virtual void name_changed(_dds_DomainParticipant &) {}
    // Called when the participant's built-in subscriber is asked for, before its readers are used.
    virtual void subscriber_requested(_dds_DomainParticipant &) {}
};

std::unique_ptr<Transport> make_transport(const LibraryConfig &config);

}  // namespace norvadds
