#include "transport.h"

#include "cyclone/cyclone_transport.h"

namespace norvadds {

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
