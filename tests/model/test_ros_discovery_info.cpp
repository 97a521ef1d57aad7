// The node lists of "ros_discovery_info", decoded from bytes made by hand from the message
// definitions: both Gid sizes, both byte orders, empty lists, and bytes that are not such a
// sample (truncated at every length, counts and strings too long, no terminator, bytes over).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ros_discovery_info.h"

namespace {

// Writes CDR (XCDR1) after an encapsulation header, as a ROS 2 participant serializes the sample.
class CdrWriter {
public:
    // The 4-byte encapsulation header has a second byte of 1 for little-endian CDR and 0 for
    // big-endian.
    explicit CdrWriter(bool little_endian = true) : little_endian_(little_endian) {
        bytes = {0, static_cast<uint8_t>(little_endian ? 1 : 0), 0, 0};
    }
    CdrWriter &u32(uint32_t value) {
        while ((bytes.size() - 4) % 4 != 0) bytes.push_back(0);
        // Little-endian emits the bytes from low to high; big-endian starts at the top byte (shift
        // 24) and works down.
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (little_endian_ ? 8 * i : 24 - 8 * i)));
        return *this;
    }
    CdrWriter &string(const std::string &text) {
        // A CDR string length counts its terminator, so "talker" is written as 7 followed by seven
        // bytes.
        u32(static_cast<uint32_t>(text.size() + 1));
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
        return *this;
    }
    // A Gid: 16 GUID bytes, all equal to fill, then zeros up to its size.
    CdrWriter &gid(uint8_t fill, size_t size) {
        // A Gid is written without alignment. Its 16 or 24 bytes keep the following u32 aligned
        // anyway.
        for (size_t i = 0; i < size; ++i) bytes.push_back(i < 16 ? fill : 0);
        return *this;
    }
    std::vector<uint8_t> bytes;

private:
    bool little_endian_;
};

RosGid guid(uint8_t fill) {
    RosGid id;
    // Every byte of the Gid is set to fill. The tests expect a decoded Gid to equal this for both
    // Gid sizes.
    id.fill(fill);
    return id;
}

// A participant with a talker in "/" (one writer) and a listener in "/robot1" (two readers).
std::vector<uint8_t> two_nodes(size_t gid_size, bool little_endian = true) {
    CdrWriter cdr(little_endian);
    // The layout is: the participant Gid, then the node count, then for each node its namespace,
    // name, reader count with readers, and writer count with writers. The talker therefore has 0
    // readers and 1 writer.
    cdr.gid(0x01, gid_size).u32(2);
    cdr.string("/").string("talker").u32(0).u32(1).gid(0x11, gid_size);
    cdr.string("/robot1").string("listener").u32(2).gid(0x21, gid_size).gid(0x22, gid_size).u32(0);
    return cdr.bytes;
}

ParticipantEntitiesInfo decoded(const std::vector<uint8_t> &bytes) {
    ParticipantEntitiesInfo info;
    std::string error;
    // The check sits inside the helper so a failure reports the decoder's reason, and the info is
    // returned for the caller's checks either way.
    EXPECT_TRUE(decode_participant_entities_info(bytes.data(), bytes.size(), &info, &error)) << error;
    return info;
}

TEST(RosDiscoveryInfo, NodesOfBothGidSizesInBothByteOrders) {
    // The decoder is given no Gid size. It is expected to work out 16 or 24 from the bytes and
    // report it in gid_size.
    for (size_t gid_size : {16u, 24u}) {
        for (bool little_endian : {true, false}) {
            SCOPED_TRACE(std::to_string(gid_size) + (little_endian ? " LE" : " BE"));
            ParticipantEntitiesInfo info = decoded(two_nodes(gid_size, little_endian));
            EXPECT_EQ(info.gid_size, gid_size);
            EXPECT_EQ(info.participant, guid(0x01));
            ASSERT_EQ(info.nodes.size(), 2u);
            EXPECT_EQ(info.nodes[0].name_space, "/");
            EXPECT_EQ(info.nodes[0].name, "talker");
            EXPECT_EQ(info.nodes[0].readers, std::vector<RosGid>{});
            EXPECT_EQ(info.nodes[0].writers, std::vector<RosGid>{guid(0x11)});
            EXPECT_EQ(info.nodes[1].name_space, "/robot1");
            EXPECT_EQ(info.nodes[1].name, "listener");
            EXPECT_EQ(info.nodes[1].readers, (std::vector<RosGid>{guid(0x21), guid(0x22)}));
            EXPECT_EQ(info.nodes[1].writers, std::vector<RosGid>{});
        }
    }
}

TEST(RosDiscoveryInfo, AnEmptyNodeListIsAParticipantWithoutNodes) {
    for (size_t gid_size : {16u, 24u}) {
        CdrWriter cdr;
        cdr.gid(0x05, gid_size).u32(0);
        ParticipantEntitiesInfo info = decoded(cdr.bytes);
        EXPECT_EQ(info.gid_size, gid_size);
        EXPECT_EQ(info.participant, guid(0x05));
        EXPECT_TRUE(info.nodes.empty());
    }
}

TEST(RosDiscoveryInfo, BytesThatAreNotSuchASampleAreRefusedWithTheirReason) {
    std::vector<uint8_t> whole = two_nodes(16);
    // Every proper prefix of a valid sample, from zero bytes up to one byte short, must be refused
    // with a non-empty reason.
    for (size_t size = 0; size < whole.size(); ++size) {
        ParticipantEntitiesInfo info;
        std::string error;
        EXPECT_FALSE(decode_participant_entities_info(whole.data(), size, &info, &error)) << size;
        EXPECT_FALSE(error.empty()) << size;
    }
    auto refused = [](const std::vector<uint8_t> &bytes) {
        ParticipantEntitiesInfo info;
        std::string error;
        EXPECT_FALSE(decode_participant_entities_info(bytes.data(), bytes.size(), &info, &error));
        return error;
    };
    CdrWriter huge_count;
    // A count of 0xFFFFFFFF must be refused by naming the list and the count, and not by trying to
    // read that many nodes.
    huge_count.gid(1, 16).u32(0xFFFFFFFF);
    EXPECT_NE(refused(huge_count.bytes).find("the node list of 4294967295 elements"), std::string::npos)
        << refused(huge_count.bytes);
    CdrWriter long_name;
    // A 300-character name is written with CDR length 301, and the reason quotes that length,
    // terminator included.
    long_name.gid(1, 16).u32(1).string("/").string(std::string(300, 'n')).u32(0).u32(0);
    EXPECT_NE(refused(long_name.bytes).find("a node name of 301 bytes"), std::string::npos);
    CdrWriter unterminated;
    // The namespace claims 2 bytes, and those bytes are "/x" with no zero after them.
    unterminated.gid(1, 16).u32(1).u32(2);
    unterminated.bytes.insert(unterminated.bytes.end(), {'/', 'x'});
    unterminated.string("talker").u32(0).u32(0);
    EXPECT_NE(refused(unterminated.bytes).find("without its terminator"), std::string::npos);
    std::vector<uint8_t> over = two_nodes(16);
    over.insert(over.end(), {1, 2, 3, 4});
    EXPECT_NE(refused(over).find("bytes left over"), std::string::npos);
    std::vector<uint8_t> humble_tail = two_nodes(24);
    // Offset 4 + 16 is the first byte after the header and the GUID part of the 24-byte
    // participant Gid. A nonzero byte there must make the sample refused.
    humble_tail[4 + 16] = 7;  // the participant's Gid, past its GUID
    EXPECT_FALSE(refused(humble_tail).empty());
    // The header's first byte is nonzero, unlike the plain CDR header that CdrWriter writes.
    EXPECT_NE(refused({1, 0, 0, 0, 1}).find("not plain CDR"), std::string::npos);
    // An empty input gives exactly this reason.
    EXPECT_EQ(refused({}), "no encapsulation header");
}

}  // namespace
