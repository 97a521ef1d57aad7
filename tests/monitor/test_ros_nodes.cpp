// ROS 2's node lists through the real library: each list replaces its participant's nodes, the
// writers and readers it names learn their node (whichever came first), a participant without a
// name is named after its nodes, and a list that is not one is logged and changes nothing.
#include <algorithm>

#include "monitor_fixture.h"
#include "record_sweep.h"
#include "test_support.h"

using namespace monitor_test;

namespace {

using Callbacks = std::vector<Callback>;

// The fixture has a participant without a name, a writer and a reader on ROS-style topics, and a
// reader on a plain topic. After the flush the callback log is cleared, so each test sees only its
// own callbacks.
class RosNodesTest : public MonitorTest {
protected:
    void SetUp() override {
        MonitorTest::SetUp();
        inject_participant(participant_key, "enclave=/;");
        inject_writer(chatter, publication("rt/chatter", "std_msgs::msg::dds_::String_"));
        inject_reader(request, subscription("rq/add_two_intsRequest", "example_interfaces::srv::dds_::AddTwoInts_Request_"));
        inject_reader(unclaimed, subscription("plain_dds", "T"));
        flush();
        CallbackLog::take();
    }

    // The node list as the participant sends it: its own GUID, without the host's bytes.
    std::vector<uint8_t> list_bytes(const std::vector<RosNode> &nodes, size_t gid_size = 16) {
        // The wire form sets byte 0 to 99 in the participant key and in every endpoint GID. For
        // example, host_key's byte 0 of 10 is sent as 99. The monitor must therefore match list
        // entries while ignoring byte 0.
        DDS_EntityKey_t sent = participant_key;
        sent.value[0] = 99;
        auto as_sent = [&](DDS_EntityKey_t key) {
            key.value[0] = 99;
            return gid_of(key);
        };
        // The nodes are copied so that the caller's RosNode values keep the monitor-side GIDs.
        std::vector<RosNode> wire = nodes;
        for (RosNode &node : wire) {
            std::transform(node.writers.begin(), node.writers.end(), node.writers.begin(), [&](const RosGid &gid) {
                DDS_EntityKey_t key;
                std::copy(gid.begin(), gid.end(), key.value);
                return as_sent(key);
            });
            std::transform(node.readers.begin(), node.readers.end(), node.readers.begin(), [&](const RosGid &gid) {
                DDS_EntityKey_t key;
                std::copy(gid.begin(), gid.end(), key.value);
                return as_sent(key);
            });
        }
        // gid_size selects how many bytes each GID occupies in the encoded list, either 16 or 24.
        return node_list_bytes(sent, wire, gid_size);
    }

    // The third member lists the node's readers and the fourth its writers. The writer later is
    // named before it is discovered, which tests the list arriving first.
    RosNode talker() { return {"/", "talker", {gid_of(request)}, {gid_of(chatter), gid_of(later)}}; }
    RosNode listener() { return {"/robot/", "listener", {gid_of(unclaimed_by_list)}, {}}; }

    // The monitor's key carries the host in byte 0; the list carries the participant's own GUID.
    static DDS_EntityKey_t host_key() {
        DDS_EntityKey_t key = make_key(4);
        key.value[0] = 10;
        return key;
    }

    // Member initialisers run in declaration order, so participant_key must come before the
    // endpoint keys that derive from it.
    DDS_EntityKey_t participant_key = host_key();
    DDS_EntityKey_t chatter = endpoint_key(participant_key, 1, 0x03);
    DDS_EntityKey_t request = endpoint_key(participant_key, 2, 0x04);
    DDS_EntityKey_t unclaimed = endpoint_key(participant_key, 3, 0x07);
    DDS_EntityKey_t later = endpoint_key(participant_key, 4, 0x03);
    DDS_EntityKey_t unclaimed_by_list = endpoint_key(participant_key, 5, 0x04);
};

TEST_F(RosNodesTest, AListNamesTheNodesOfItsEndpointsWhicheverCameFirst) {
    // The second pass sends the same list with 24-byte GIDs. Because every endpoint already has
    // its node, only participant_info fires.
    for (size_t gid_size : {16u, 24u}) {
        SCOPED_TRACE(gid_size);
        inject_node_list_bytes(participant_key, list_bytes({talker(), listener()}, gid_size));
        flush();
        DomainParticipantInfo *p = participant(participant_key);
        ASSERT_EQ(p->ros_nodes.size(), 2u);
        EXPECT_EQ(p->ros_nodes[0].name, "/talker");
        EXPECT_EQ(p->ros_nodes[1].name, "/robot/listener");
        // An unnamed participant is named after its alive nodes, each written as namespace plus
        // name and joined by ", ".
        EXPECT_EQ(p->name, "Participant (/talker, /robot/listener)");
        EXPECT_EQ(writer(chatter)->ros_node, "/talker");
        EXPECT_EQ(reader(request)->ros_node, "/talker");
        EXPECT_EQ(reader(unclaimed)->ros_node, "");
        Callbacks callbacks = CallbackLog::take();
        if (gid_size == 16) {
            EXPECT_EQ(callbacks.front(), (Callback{"participant_info", p}));
            EXPECT_EQ(std::count(callbacks.begin(), callbacks.end(), Callback{"datawriter_info", writer(chatter)}), 1);
            EXPECT_EQ(std::count(callbacks.begin(), callbacks.end(), Callback{"datareader_info", reader(request)}), 1);
            // Three callbacks are expected: the participant, the chatter writer and the request
            // reader.
            EXPECT_EQ(callbacks.size(), 3u) << "the unclaimed reader hears nothing";
        } else {
            EXPECT_EQ(callbacks, (Callbacks{{"participant_info", p}})) << "the same list again changes no endpoint";
        }
    }
    // Endpoints discovered after the list take their node from the list already stored.
    inject_writer(later, publication("rt/chatter", "std_msgs::msg::dds_::String_"));
    inject_reader(unclaimed_by_list, subscription("rt/chatter", "std_msgs::msg::dds_::String_"));
    flush();
    EXPECT_EQ(writer(later)->ros_node, "/talker");
    EXPECT_EQ(reader(unclaimed_by_list)->ros_node, "/robot/listener");
}

// A node the next list leaves out stays, not alive, with its writers and readers, as a record
// that left does; it comes back with a list that holds it again, and the retention sweep forgets
// it, leaving its writers and readers to the participant.
TEST_F(RosNodesTest, ANodeLeftOutOfTheNextListStaysNotAliveUntilTheSweep) {
    // The three injections are handled before a single flush. The reader is discovered between the
    // two lists.
    inject_node_list_bytes(participant_key, list_bytes({talker(), listener()}));
    inject_reader(unclaimed_by_list, subscription("rt/chatter", "std_msgs::msg::dds_::String_"));
    inject_node_list_bytes(participant_key, list_bytes({listener()}, 24));
    flush();
    DomainParticipantInfo *p = participant(participant_key);
    // The nodes of the latest list come first in the expected order, and the left-out talker
    // follows, not alive.
    ASSERT_EQ(p->ros_nodes.size(), 2u);
    EXPECT_EQ(p->ros_nodes[0].name, "/robot/listener");
    EXPECT_TRUE(p->ros_nodes[0].alive);
    EXPECT_EQ(p->ros_nodes[1].name, "/talker");
    EXPECT_FALSE(p->ros_nodes[1].alive);
    // The name is built only from alive nodes.
    EXPECT_EQ(p->name, "Participant (/robot/listener)");
    // The chatter writer keeps its node name while that node is not alive.
    EXPECT_EQ(writer(chatter)->ros_node, "/talker");
    EXPECT_EQ(reader(unclaimed_by_list)->ros_node, "/robot/listener");

    // The empty list leaves every node not alive; the talker list then revives the talker alone.
    inject_node_list_bytes(participant_key, list_bytes({}));
    inject_node_list_bytes(participant_key, list_bytes({talker()}));
    flush();
    ASSERT_EQ(p->ros_nodes.size(), 2u);
    EXPECT_TRUE(p->ros_nodes[0].alive) << "the talker is back";
    EXPECT_FALSE(p->ros_nodes[1].alive);
    EXPECT_EQ(p->name, "Participant (/talker)");

    CallbackLog::take();
    const std::chrono::seconds retention(60);
    // A sweep at half the retention removes nothing. A sweep at twice the retention forgets the
    // listener, whose reader loses its node and is reported with datareader_info, while the
    // participant reports its shortened node list.
    EXPECT_EQ(sweep_records(monitor(), EntityInfo::Clock::now() + retention / 2, retention), 0u);
    EXPECT_EQ(p->ros_nodes.size(), 2u) << "not yet";
    sweep_records(monitor(), EntityInfo::Clock::now() + retention * 2, retention);
    ASSERT_EQ(p->ros_nodes.size(), 1u);
    EXPECT_EQ(p->ros_nodes[0].name, "/talker");
    EXPECT_EQ(reader(unclaimed_by_list)->ros_node, "");
    EXPECT_EQ(CallbackLog::take(),
              (Callbacks{{"participant_info", p}, {"datareader_info", reader(unclaimed_by_list)}}));
}

TEST_F(RosNodesTest, ANameOfItsOwnWinsOverTheNodesAndManyNodesAreCounted) {
    std::vector<RosNode> nodes;
    // With five nodes, the name shows the first three followed by "and 2 more".
    for (int i = 0; i < 5; ++i) nodes.push_back({"/", "n" + std::to_string(i), {}, {}});
    inject_node_list_bytes(participant_key, list_bytes(nodes));
    flush();
    EXPECT_EQ(participant(participant_key)->name, "Participant (/n0, /n1, /n2 and 2 more)");
    // A name from the participant's own data replaces the name built from its nodes.
    inject_participant(participant_key, "name=robot;namespace=/;");
    flush();
    EXPECT_EQ(participant(participant_key)->name, "Participant (/robot)");
}

TEST_F(RosNodesTest, AListBeforeItsParticipantMakesTheParticipantsRecord) {
    DDS_EntityKey_t newcomer = make_key(7);
    // A node list for an unknown participant creates the participant's record. Discovery without a
    // name then takes the name from that list.
    inject_node_list(newcomer, {{"/", "early", {}, {}}});
    flush();
    ASSERT_NE(participant(newcomer), nullptr);
    EXPECT_EQ(participant(newcomer)->ros_nodes.size(), 1u);
    inject_participant(newcomer, "enclave=/;");
    flush();
    EXPECT_EQ(participant(newcomer)->name, "Participant (/early)");
}

TEST_F(RosNodesTest, BytesThatAreNotAListAreLoggedAndChangeNothing) {
    inject_node_list_bytes(participant_key, list_bytes({talker()}));
    flush();
    // Cutting three bytes from a valid list, and sending no bytes at all, must both be rejected.
    std::vector<uint8_t> truncated = list_bytes({listener()});
    truncated.resize(truncated.size() - 3);
    std::string output = test_support::capture_stdout([&] {
        inject_node_list_bytes(participant_key, truncated);
        inject_node_list_bytes(participant_key, {});
        flush();
    });
    std::vector<std::string> logged = test_support::log_texts(output);
    ASSERT_EQ(logged.size(), 2u) << output;
    // rfind at position 0 checks only the prefix, so the reason text that follows is not compared.
    EXPECT_EQ(logged[0].rfind("Monitor ROS 2 node list of " + entity_key_text(participant_key) + " ignored: ", 0), 0u)
        << logged[0];
    // The earlier talker list survives both rejected inputs unchanged.
    EXPECT_EQ(participant(participant_key)->ros_nodes.size(), 1u);
    EXPECT_EQ(writer(chatter)->ros_node, "/talker");
}

}  // namespace
