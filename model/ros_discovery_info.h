// The node lists ROS 2 participants publish on the DDS topic "ros_discovery_info" (type
// "rmw_dds_common::msg::dds_::ParticipantEntitiesInfo_"), decoded from a serialized sample:
//   ParticipantEntitiesInfo { Gid gid; sequence<NodeEntitiesInfo> node_entities_info_seq; }
//   NodeEntitiesInfo { string<256> node_namespace; string<256> node_name;
//                      sequence<Gid> reader_gid_seq; sequence<Gid> writer_gid_seq; }
// A Gid is 16 bytes since ROS 2 Iron and 24 in Humble (the 16-byte GUID and 8 zero bytes), under
// the same type name: both are read. Its first 16 bytes are the DDS GUID (prefix and entity id),
// the bytes of the built-in topics' keys. Plain data and a pure function: no threads, no DDS.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using RosGid = std::array<uint8_t, 16>;

struct RosNode {
    std::string name_space;  // "/", "/robot1"
    std::string name;        // "talker"
    std::vector<RosGid> readers, writers;
};

struct ParticipantEntitiesInfo {
    RosGid participant{};
    size_t gid_size = 0;  // 16 or 24, as the sample had them
    std::vector<RosNode> nodes;
};

// Decodes one serialized sample: CDR (XCDR1) in either byte order, after its 4-byte
// encapsulation header. False, with the reason, for bytes that are not such a sample: truncated,
// counts or strings longer than the bytes or the type allow, strings without their terminator,
// bytes left over.
bool decode_participant_entities_info(const uint8_t *data, size_t size, ParticipantEntitiesInfo *info,
                                      std::string *error);
