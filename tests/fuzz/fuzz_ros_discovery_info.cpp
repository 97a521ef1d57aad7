// Any bytes as a serialized sample of "ros_discovery_info": decoded or refused with a reason,
// never a crash or an allocation the bytes do not pay for.
#include <cstdint>
#include <string>

#include "ros_discovery_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ParticipantEntitiesInfo info;
    std::string error;
    if (!decode_participant_entities_info(data, size, &info, &error) && error.empty()) __builtin_trap();
    return 0;
}
