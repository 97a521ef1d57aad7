#include "transport.h"

#include "library_log.h"

namespace norvadds {

namespace {

// Nothing to connect: samples arrive through the testing hooks only.
class InProcessTransport : public Transport {
public:
    bool connect(_dds_DomainParticipant &) override { return true; }
};

// Stands in for the Cyclone DDS transport until this build carries it.
class UnavailableCycloneTransport : public Transport {
public:
    bool connect(_dds_DomainParticipant &) override {
        NORVADDS_LOG(LOG_CORE_ERROR, "norvadds: DDS/transport cyclone is not available in this "
                                     "build; set DDS/transport to none");
        return false;
    }
};

}  // namespace

std::unique_ptr<Transport> make_transport(const LibraryConfig &config) {
    if (config.transport == TransportKind::none) return std::make_unique<InProcessTransport>();
    return std::make_unique<UnavailableCycloneTransport>();
}

}  // namespace norvadds
