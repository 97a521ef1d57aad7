// Any text as the locator list of a Cyclone DDS peer's "__NetworkAddresses" property.
#include <cstdint>
#include <string>

#include "cyclone/network_addresses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    norvadds::first_unicast_ipv4(text.c_str());
    norvadds::first_unicast_ipv6(text.c_str());
    return 0;
}
