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
};

std::unique_ptr<Transport> make_transport(const LibraryConfig &config);

}  // namespace norvadds
