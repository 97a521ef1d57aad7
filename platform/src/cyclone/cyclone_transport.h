// The transport on Eclipse Cyclone DDS: each library participant joins its domain as a Cyclone
// participant. DDS/cyclone_config, when set, configures the domains (inline XML or file:// URI);
// empty, Cyclone follows its own rules (CYCLONEDDS_URI, else its defaults).
#pragma once

#include <memory>

#include "transport.h"

namespace norvadds {

std::unique_ptr<Transport> make_cyclone_transport(const LibraryConfig &config);

}  // namespace norvadds
