// The demo's ROS 2 participants (demo_ros2_iron, demo_ros2_humble) on the wire, read by a plain
// Cyclone DDS participant of the test: the DDS names ROS 2 gives topics, services and types,
// "enclave=/;" in the participants' user data, type hashes in the Iron endpoints' user data
// (two different ones on rt/position), the service answering, and the Iron node list: each
// node's Gids are the GUIDs discovery gives its endpoints, and SIGUSR1 (through the demo's
// launcher) takes its last node out of the list and its endpoints out of discovery.
#include <dds/dds.h>
#include <signal.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "cyclone_fixture.h"
#include "demo_domain.h"
#include "ros2_discovery.h"
#include "ros2_messages.h"
#include "ros2_type_hashes.h"

using namespace e2e;

namespace {

// Checks the demo's ROS 2 participants from the wire: a Cyclone DDS participant of the test reads
// the built-in participant, publication and subscription topics into maps keyed by 16-byte GUID
// strings, and the ros_discovery_info topic into raw node lists per participant. A node list's
// Gids are resolved against the endpoint map only when asked for, so take_discovery must run
// before latest_node_list for the Gids to name topics. Each test polls these takes in wait_until
// until the picture matches, then checks names, types, user data, the service reply, and the node
// list before and after SIGUSR1.
std::string guid_text(const dds_guid_t &guid) { return std::string(reinterpret_cast<const char *>(guid.v), 16); }

// Copies the user data byte for byte, so the text holds exactly what was announced; it stays empty
// when the QoS has none.
std::string user_data_of(const dds_qos_t *qos) {
    void *data = nullptr;
    size_t size = 0;
    std::string text;
    if (dds_qget_userdata(qos, &data, &size) && data != nullptr) text.assign(static_cast<const char *>(data), size);
    dds_free(data);
    return text;
}

// The process comes from the "__ProcessName" property; a missing property or entity name is kept
// as an empty string.
struct SeenParticipant {
    std::string process, entity_name, user_data;
};

// writer is true when the sample came from the publications reader, false from the subscriptions
// reader.
struct SeenEndpoint {
    std::string participant;  // its participant's GUID
    bool writer;
    std::string topic, type, user_data;
    std::string kind_and_topic() const { return (writer ? "writer " : "reader ") + topic; }
};

using NodeList = rmw_dds_common_msg_dds__ParticipantEntitiesInfo_;

// Takes the same 16 bytes as guid_text, so a Gid compares equal to the key of the participant or
// endpoint it names and can look them up in participants_ and endpoints_.
std::string gid_text(const rmw_dds_common_msg_dds__Gid_ &gid) {
    return std::string(reinterpret_cast<const char *>(gid.data), 16);
}

// A node of a node list, with the endpoints its Gids name: "reader <topic>" or "writer <topic>"
// by the list the Gid is in and the topic discovery gives its GUID ("unknown" for none), sorted.
struct ListedNode {
    std::string name_space, name;
    std::vector<std::string> endpoints;
    // The endpoints are compared in order, which is why ListedNode keeps them sorted.
    bool operator==(const ListedNode &other) const {
        return name_space == other.name_space && name == other.name && endpoints == other.endpoints;
    }
};

// A node as its list gave it: names and Gids (the first 16 bytes of each), each with the list it
// is in ("reader" or "writer").
struct RawNode {
    std::string name_space, name;
    std::vector<std::pair<std::string, std::string>> gids;
};

// Used by testing::PrintToString in the failure messages, one bracketed endpoint per Gid.
std::ostream &operator<<(std::ostream &out, const ListedNode &node) {
    out << node.name_space << " " << node.name << ":";
    for (const std::string &endpoint : node.endpoints) out << " [" << endpoint << "]";
    return out;
}

class Ros2DemoTest : public CycloneMonitorTest {
protected:
    // Creating the domain from the loopback XML before the participant is what puts the
    // participant on that configuration. One reliable, keep-all QoS serves all three user
    // endpoints.
    void SetUp() override {
        domain_ = dds_create_domain(domain_id, loopback_cyclone_xml().c_str());
        // A failed ASSERT here ends SetUp only, and TearDown then skips dds_delete while domain_
        // is still not positive.
        ASSERT_GT(domain_, 0) << dds_strretcode(domain_);
        participant_ = dds_create_participant(domain_id, nullptr, nullptr);
        ASSERT_GT(participant_, 0) << dds_strretcode(participant_);
        participants_reader_ = dds_create_reader(participant_, DDS_BUILTIN_TOPIC_DCPSPARTICIPANT, nullptr, nullptr);
        publications_reader_ = dds_create_reader(participant_, DDS_BUILTIN_TOPIC_DCPSPUBLICATION, nullptr, nullptr);
        subscriptions_reader_ = dds_create_reader(participant_, DDS_BUILTIN_TOPIC_DCPSSUBSCRIPTION, nullptr, nullptr);
        dds_qos_t *qos = dds_create_qos();
        dds_qset_reliability(qos, DDS_RELIABILITY_RELIABLE, DDS_MSECS(100));
        dds_qset_history(qos, DDS_HISTORY_KEEP_ALL, 0);
        dds_entity_t requests = topic_of("rq/add_two_intsRequest", &example_interfaces_srv_dds__AddTwoInts_Request__desc);
        dds_entity_t replies = topic_of("rr/add_two_intsReply", &example_interfaces_srv_dds__AddTwoInts_Response__desc);
        dds_entity_t node_lists =
            topic_of("ros_discovery_info", &rmw_dds_common_msg_dds__ParticipantEntitiesInfo__desc);
        requests_writer_ = dds_create_writer(participant_, requests, qos, nullptr);
        replies_reader_ = dds_create_reader(participant_, replies, qos, nullptr);
        // Set only after the request writer and reply reader exist, so only the node-list reader
        // is transient-local; from transient-local writers it also gets lists written before it
        // matched.
        dds_qset_durability(qos, DDS_DURABILITY_TRANSIENT_LOCAL);
        node_lists_reader_ = dds_create_reader(participant_, node_lists, qos, nullptr);
        dds_delete_qos(qos);
    }

    // The domain goes first, taking the test's participant and its readers and writers with it,
    // and only then does the base stop the spawned processes.
    void TearDown() override {
        if (domain_ > 0) dds_delete(domain_);
        CycloneMonitorTest::TearDown();
    }

    dds_entity_t topic_of(const char *name, const dds_topic_descriptor_t *type) {
        return dds_create_topic(participant_, type, name, nullptr, nullptr);
    }

    void start_both() {
        spawn("iron", {DEMO_ROS2_IRON_EXE, std::to_string(domain_id)});
        spawn("humble", {DEMO_ROS2_HUMBLE_EXE, std::to_string(domain_id)});
    }

    // Takes what the built-in readers hold into participants_ and endpoints_.
    void take_discovery() {
        // A sample that is no longer alive (disposed or without writers) removes its participant.
        // Any other sample replaces the stored entry, so the maps always hold the latest QoS.
        take_each<dds_builtintopic_participant_t>(participants_reader_, [&](const auto &sample, bool alive) {
            if (!alive) return void(participants_.erase(guid_text(sample.key)));
            char *process = nullptr, *name = nullptr;
            dds_qget_prop(sample.qos, "__ProcessName", &process);
            dds_qget_entity_name(sample.qos, &name);
            participants_[guid_text(sample.key)] = {process ? process : "", name ? name : "", user_data_of(sample.qos)};
            dds_free(process);
            dds_free(name);
        });
        for (dds_entity_t reader : {publications_reader_, subscriptions_reader_})
            take_each<dds_builtintopic_endpoint_t>(reader, [&](const auto &sample, bool alive) {
                if (!alive) return void(endpoints_.erase(guid_text(sample.key)));
                endpoints_[guid_text(sample.key)] = {guid_text(sample.participant_key), reader == publications_reader_,
                                                     sample.topic_name, sample.type_name, user_data_of(sample.qos)};
            });
    }

    // Takes loaned batches of up to 64 samples until the reader is empty. Each batch is returned
    // before the next take. The null sample pointers let dds_take lend its own buffers.
    template <typename Sample, typename Handle>
    static void take_each(dds_entity_t reader, Handle handle) {
        void *samples[64] = {};
        dds_sample_info_t infos[64];
        dds_return_t taken;
        while ((taken = dds_take(reader, samples, infos, 64, 64)) > 0) {
            for (dds_return_t i = 0; i < taken; ++i)
                handle(*static_cast<const Sample *>(samples[i]), infos[i].instance_state == DDS_IST_ALIVE);
            dds_return_loan(reader, samples, taken);
        }
    }

    // The GUID of the participant of the process named process_name, or "" while unseen.
    std::string participant_of(const std::string &process_name) {
        for (const auto &[guid, participant] : participants_)
            if (participant.process == process_name) return guid;
        return "";
    }

    // The endpoints of a participant, as "writer <topic>" or "reader <topic>", sorted.
    std::vector<std::string> endpoints_of(const std::string &participant) const {
        std::vector<std::string> found;
        for (const auto &[guid, endpoint] : endpoints_)
            if (endpoint.participant == participant) found.push_back(endpoint.kind_and_topic());
        std::sort(found.begin(), found.end());
        return found;
    }

    // The participant's last node list taken so far (found by its Gid), its Gids named as
    // discovery knows them now.
    std::vector<ListedNode> latest_node_list(const std::string &participant) {
        take_each<NodeList>(node_lists_reader_, [&](const NodeList &list, bool alive) {
            // A sample that is no longer alive leaves the stored list as it was.
            if (!alive || gid_text(list.gid) != participant) return;
            std::vector<RawNode> nodes;
            for (uint32_t i = 0; i < list.node_entities_info_seq._length; ++i) {
                const auto &node = list.node_entities_info_seq._buffer[i];
                RawNode raw{node.node_namespace, node.node_name, {}};
                for (uint32_t g = 0; g < node.reader_gid_seq._length; ++g)
                    raw.gids.emplace_back("reader", gid_text(node.reader_gid_seq._buffer[g]));
                for (uint32_t g = 0; g < node.writer_gid_seq._length; ++g)
                    raw.gids.emplace_back("writer", gid_text(node.writer_gid_seq._buffer[g]));
                nodes.push_back(raw);
            }
            node_lists_[participant] = nodes;
        });
        std::vector<ListedNode> listed;
        for (const RawNode &node : node_lists_[participant]) {
            ListedNode named{node.name_space, node.name, {}};
            for (const auto &[list, gid] : node.gids) {
                auto endpoint = endpoints_.find(gid);
                // "unknown" covers a Gid that discovery has not delivered yet or has already
                // removed, so such a list keeps the wait going rather than matching.
                std::string topic = endpoint == endpoints_.end() ? "unknown" : endpoint->second.topic;
                named.endpoints.push_back(list + " " + topic);
            }
            std::sort(named.endpoints.begin(), named.endpoints.end());
            listed.push_back(named);
        }
        return listed;
    }

    dds_entity_t domain_ = 0, participant_ = 0;
    dds_entity_t participants_reader_ = 0, publications_reader_ = 0, subscriptions_reader_ = 0;
    dds_entity_t node_lists_reader_ = 0, requests_writer_ = 0, replies_reader_ = 0;
    std::map<std::string, SeenParticipant> participants_;
    std::map<std::string, SeenEndpoint> endpoints_;
    std::map<std::string, std::vector<RawNode>> node_lists_;
};

// Kept sorted, with repeats, because endpoints_of returns a sorted list and the two are compared
// with ==.
const std::vector<std::string> IRON_ENDPOINTS = {
    "reader ros_discovery_info", "reader rq/add_two_intsRequest", "reader rt/position",
    "writer ros_discovery_info", "writer rr/add_two_intsReply",   "writer rt/chatter",
    "writer rt/parameter_events", "writer rt/parameter_events",   "writer rt/position",
    "writer rt/rosout",           "writer rt/rosout"};
const std::vector<std::string> HUMBLE_ENDPOINTS = {
    "reader ros_discovery_info", "reader rr/add_two_intsReply", "reader rt/chatter",
    "writer ros_discovery_info", "writer rq/add_two_intsRequest", "writer rt/parameter_events",
    "writer rt/parameter_events", "writer rt/rosout",            "writer rt/rosout"};

// TYPE_OF_TOPIC.at throws for any topic missing here, so an unexpected endpoint of either demo
// participant fails the test.
const std::map<std::string, std::string> TYPE_OF_TOPIC = {
    {"ros_discovery_info", "rmw_dds_common::msg::dds_::ParticipantEntitiesInfo_"},
    {"rt/chatter", "std_msgs::msg::dds_::String_"},
    {"rt/position", "geometry_msgs::msg::dds_::Point_"},
    {"rq/add_two_intsRequest", "example_interfaces::srv::dds_::AddTwoInts_Request_"},
    {"rr/add_two_intsReply", "example_interfaces::srv::dds_::AddTwoInts_Response_"},
    {"rt/rosout", "rcl_interfaces::msg::dds_::Log_"},
    {"rt/parameter_events", "rcl_interfaces::msg::dds_::ParameterEvent_"},
};

TEST_F(Ros2DemoTest, EndpointsCarryRos2NamesTypesEnclaveAndIronTypeHashesAndTheServiceAnswers) {
    start_both();
    std::string iron, humble;
    ASSERT_TRUE(wait_until([&] {
        take_discovery();
        iron = participant_of("demo_ros2_iron");
        humble = participant_of("demo_ros2_humble");
        return !iron.empty() && !humble.empty() && endpoints_of(iron) == IRON_ENDPOINTS &&
               endpoints_of(humble) == HUMBLE_ENDPOINTS;
    })) << "iron: " << testing::PrintToString(endpoints_of(iron))
        << "\nhumble: " << testing::PrintToString(endpoints_of(humble));

    for (const std::string &guid : {iron, humble}) {
        EXPECT_EQ(participants_[guid].user_data, "enclave=/;") << participants_[guid].process;
        EXPECT_EQ(participants_[guid].entity_name, "") << participants_[guid].process;
    }
    const std::regex type_hash("typehash=RIHS01_[0-9a-f]{64};");
    // On Iron, rt/position has both a writer and a reader; keying by the writer flag keeps one
    // user data string for each side.
    std::map<bool, std::string> position_hashes;  // writer? -> its user data
    for (const auto &[guid, endpoint] : endpoints_) {
        if (endpoint.participant != iron && endpoint.participant != humble) continue;
        EXPECT_EQ(endpoint.type, TYPE_OF_TOPIC.at(endpoint.topic)) << endpoint.kind_and_topic();
        if (endpoint.participant == humble)
            EXPECT_EQ(endpoint.user_data, "") << "Humble announces no type hash: " << endpoint.kind_and_topic();
        else
            EXPECT_TRUE(std::regex_match(endpoint.user_data, type_hash)) << endpoint.kind_and_topic() << ": "
                                                                         << endpoint.user_data;
        if (endpoint.topic == "rt/position") position_hashes[endpoint.writer] = endpoint.user_data;
    }
    EXPECT_EQ(position_hashes[true], std::string("typehash=") + ROS2_HASH_POINT_TALKER + ";");
    EXPECT_EQ(position_hashes[false], std::string("typehash=") + ROS2_HASH_POINT_LOGGER + ";");
    // Guards the claim that the two rt/position endpoints announce different type hashes.
    EXPECT_NE(std::string(ROS2_HASH_POINT_TALKER), ROS2_HASH_POINT_LOGGER);

    // The test asks too: the service answers every request it takes.
    example_interfaces_srv_dds__AddTwoInts_Request_ request{1000, 234};
    bool answered = false;
    EXPECT_TRUE(wait_until([&] {
        // A new request goes out on every poll, so a request written before the service matched
        // does not leave the test waiting. answered stays true once set.
        dds_write(requests_writer_, &request);
        take_each<example_interfaces_srv_dds__AddTwoInts_Response_>(
            replies_reader_, [&](const auto &reply, bool) { answered = answered || reply.sum == 1234; });
        return answered;
    })) << "no reply of 1234 to 1000 + 234";
}

// Started by the demo's launcher, on the scenario's domain; SIGUSR1 to the launcher goes on to
// them.
TEST_F(Ros2DemoTest, TheIronNodeListNamesEachNodesEndpointsAndLosesItsLastNodeOnSigusr1) {
    spawn("demo", demo_command_of(VODAZADA_DEMO_EXE, dir, domain_id, "ros2_participants: [iron, humble]\n"));
    const ListedNode talker{"/",
                            "talker",
                            {"reader rq/add_two_intsRequest", "writer rr/add_two_intsReply", "writer rt/chatter",
                             "writer rt/parameter_events", "writer rt/position", "writer rt/rosout"}};
    const ListedNode position_logger{
        "/robot", "position_logger", {"reader rt/position", "writer rt/parameter_events", "writer rt/rosout"}};
    std::string iron;
    std::vector<ListedNode> nodes;
    ASSERT_TRUE(wait_until([&] {
        take_discovery();
        iron = participant_of("demo_ros2_iron");
        // While Iron is unseen the previous value is kept, so a failure prints the last list
        // actually taken.
        nodes = iron.empty() ? nodes : latest_node_list(iron);
        return nodes == std::vector<ListedNode>{talker, position_logger};
    })) << testing::PrintToString(nodes);

    processes.at("demo")->signal(SIGUSR1);
    EXPECT_TRUE(wait_until([&] {
        take_discovery();
        nodes = latest_node_list(iron);
        std::vector<std::string> endpoints = endpoints_of(iron);
        // Losing position_logger removes its rt/position reader and one of the two rt/rosout
        // writers from discovery, while talker's endpoints remain.
        return nodes == std::vector<ListedNode>{talker} &&
               std::count(endpoints.begin(), endpoints.end(), "reader rt/position") == 0 &&
               std::count(endpoints.begin(), endpoints.end(), "writer rt/rosout") == 1;
    })) << testing::PrintToString(nodes) << "\n"
        << testing::PrintToString(endpoints_of(iron));
}

}  // namespace
