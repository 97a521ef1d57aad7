// The six monitoring readers on a real network: the Cyclone participant subscribes to the
// monitoring topics and every sample is converted into the library's description and
// statistics layouts and delivered to the library participant's monitoring readers.
#pragma once

#include <dds/dds.h>

struct _dds_DomainParticipant;

namespace norvadds {

class HostAddresses;

// Creates the subscriptions on cyclone_participant (deleted with it). false, with the reason
// logged, when they cannot be made. Keys are delivered with the host address applied.
bool connect_monitoring_readers(dds_entity_t cyclone_participant, _dds_DomainParticipant &participant,
                                const HostAddresses &addresses);

}  // namespace norvadds
