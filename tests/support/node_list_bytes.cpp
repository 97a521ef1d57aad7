/*
 * Builds the byte form of a ROS 2 node list: the participant's Gid, the node count, then per node
 * its namespace, name, reader Gids and writer Gids. CdrBytes appends each value with XCDR1
 * alignment counted from after the four-byte encapsulation header it starts with.
 */
#include "node_list_bytes.h"

#include <cstring>
#include <string>

RosGid gid_of(const DDS_EntityKey_t &key) {
    RosGid gid;
    memcpy(gid.data(), key.value, gid.size());
    return gid;
}

namespace {

// CDR (XCDR1, little endian) after its encapsulation header.
class CdrBytes {
public:
    void u32(uint32_t value) {
        while ((bytes.size() - 4) % 4 != 0) bytes.push_back(0);
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    void text(const std::string &value) {
        // The length written counts the terminating zero, so "talker" is written as 7 and then 7
        // bytes.
        u32(static_cast<uint32_t>(value.size() + 1));
        bytes.insert(bytes.end(), value.begin(), value.end());
        bytes.push_back(0);
    }
    void gid(const RosGid &gid, size_t size) {
        bytes.insert(bytes.end(), gid.begin(), gid.end());
        // Zero-pads past the Gid's own bytes, so with a size of 24 the eight bytes after the key's
        // 16 are zeros.
        bytes.resize(bytes.size() + (size - gid.size()), 0);
    }
    void gids(const std::vector<RosGid> &gids, size_t size) {
        u32(static_cast<uint32_t>(gids.size()));
        for (const RosGid &each : gids) gid(each, size);
    }
    std::vector<uint8_t> bytes{0, 1, 0, 0};
};

}  // namespace

std::vector<uint8_t> node_list_bytes(const DDS_EntityKey_t &participant, const std::vector<RosNode> &nodes,
                                     size_t gid_size) {
    CdrBytes cdr;
    cdr.gid(gid_of(participant), gid_size);
    cdr.u32(static_cast<uint32_t>(nodes.size()));
    for (const RosNode &node : nodes) {
        cdr.text(node.name_space);
        cdr.text(node.name);
        cdr.gids(node.readers, gid_size);
        cdr.gids(node.writers, gid_size);
    }
    return cdr.bytes;
}
