// The names ROS 2 puts on DDS, read back: topics, services, actions and types, and names that
// only look like ROS 2's, which stay plain DDS.
#include <gtest/gtest.h>

#include <algorithm>

#include "ros_names.h"
#include "ros_node_interfaces.h"

namespace {

// Each two-letter prefix marks a kind. "rq" and "rr" also need their "Request" and "Reply" suffix,
// which is removed from the name. A topic under "_action/" becomes a part of the action before it
// only for the parts listed here. Empty segments, a trailing slash, spaces, non-ASCII bytes and an
// upper-case prefix all leave a name as plain DDS.
TEST(RosNames, TopicsServicesAndActionsAsRos2EngineersWriteThem) {
    const struct {
        const char *dds;
        const char *ros;  // "" for plain DDS
    } cases[] = {
        {"rt/chatter", "/chatter"},
        {"rt/robot1/odom", "/robot1/odom"},
        {"rq/add_two_intsRequest", "/add_two_ints (request)"},
        {"rr/add_two_intsReply", "/add_two_ints (reply)"},
        {"rs/ns/srv", "/ns/srv (service)"},
        {"rp/talker/get_parameters", "/talker/get_parameters (parameter)"},
        {"ra/fibonacci", "/fibonacci (action)"},
        {"rt/fibonacci/_action/status", "/fibonacci (action status)"},
        {"rt/fibonacci/_action/feedback", "/fibonacci (action feedback)"},
        {"rq/fibonacci/_action/send_goalRequest", "/fibonacci (action send_goal, request)"},
        {"rr/fibonacci/_action/get_resultReply", "/fibonacci (action get_result, reply)"},
        {"rq/nav/fibonacci/_action/cancel_goalRequest", "/nav/fibonacci (action cancel_goal, request)"},
        {"rt/fibonacci/_action/unknown", "/fibonacci/_action/unknown"},  // not an action's part
        {"rt/_action/status", "/_action/status"},                        // no action name
        // Names that only look like ROS 2's.
        {"chatter", ""},
        {"rt/", ""},
        {"rt//chatter", ""},
        {"rt/chatter/", ""},
        {"rt/chat ter", ""},
        {"rq/add_two_ints", ""},       // a request topic without its suffix
        {"rr/add_two_intsRequest", ""},
        {"rqRequest", ""},
        {"Rt/chatter", ""},
        {"rt/caf\xc3\xa9", ""},
        {"", ""},
    };
    // The DDS name is parsed first and its ROS text made from that. An empty text stands for plain
    // DDS.
    for (const auto &c : cases) EXPECT_EQ(ros_topic_text(ros_topic_name(c.dds)), c.ros) << c.dds;
}

// A ROS type is package, kind, "dds_" and a name ending in "_". It reads as package/kind/name, and
// a "_Request_" or "_Response_" ending becomes " (request)" or " (response)". Empty parts, spaces,
// an extra scope and a missing final "_" leave the type as plain DDS.
TEST(RosNames, TypesAsRos2EngineersWriteThem) {
    const struct {
        const char *dds;
        const char *ros;
    } cases[] = {
        {"std_msgs::msg::dds_::String_", "std_msgs/msg/String"},
        {"rmw_dds_common::msg::dds_::ParticipantEntitiesInfo_", "rmw_dds_common/msg/ParticipantEntitiesInfo"},
        {"example_interfaces::srv::dds_::AddTwoInts_Request_", "example_interfaces/srv/AddTwoInts (request)"},
        {"example_interfaces::srv::dds_::AddTwoInts_Response_", "example_interfaces/srv/AddTwoInts (response)"},
        {"action_tutorials::action::dds_::Fibonacci_SendGoal_Request_",
         "action_tutorials/action/Fibonacci_SendGoal (request)"},
        {"pkg::msg::dds_::_Request_", "pkg/msg/_Request"},  // nothing before the suffix: a name of its own
        // Types that only look like ROS 2's.
        {"std_msgs::msg::String", ""},
        {"std_msgs::msg::dds_::String", ""},
        {"dds_::String_", ""},
        {"::dds_::String_", ""},
        {"std_msgs::::dds_::String_", ""},
        {"std_msgs::msg::dds_::_", ""},
        {"std_msgs::msg::dds_::a::b_", ""},
        {"std msgs::msg::dds_::String_", ""},
        {"demo::Telemetry", ""},
        {"", ""},
    };
    for (const auto &c : cases) EXPECT_EQ(ros_type_text(c.dds), c.ros) << c.dds;
}

}  // namespace

// A node's interfaces from its writers and readers: the two sides of a service, each once.
TEST(RosNodeInterfaces, ServersClientsPublishersAndSubscribers) {
    const char *string_type = "std_msgs::msg::dds_::String_";
    const char *request_type = "example_interfaces::srv::dds_::AddTwoInts_Request_";
    const char *reply_type = "example_interfaces::srv::dds_::AddTwoInts_Response_";
    // Each entry is a topic, its type and whether the endpoint writes it. Reading requests while
    // writing replies makes a service server, and the reverse makes a client. Either way the pair
    // appears once, under the service name and the type without its request or response ending.
    RosNodeInterfaces server = ros_node_interfaces({
        {"rt/chatter", string_type, true},
        {"rq/add_two_intsRequest", request_type, false},
        {"rr/add_two_intsReply", reply_type, true},
        {"plain", "Plain", false},
        {"rq/fibonacci/_action/send_goalRequest", "action_tutorials::action::dds_::Fibonacci_SendGoal_Request_", false},
    });
    EXPECT_EQ(server.publishers, (std::vector<RosInterface>{{"/chatter", "std_msgs/msg/String"}}));
    EXPECT_EQ(server.services, (std::vector<RosInterface>{{"/add_two_ints", "example_interfaces/srv/AddTwoInts"}}));
    EXPECT_TRUE(server.clients.empty());
    ASSERT_EQ(server.subscribers.size(), 2u);
    // A plain DDS topic keeps its DDS name and type as they are. The action's goal request, read
    // on its own, stays a subscriber under its ROS text rather than becoming a service.
    EXPECT_EQ(server.subscribers[0], (RosInterface{"plain", "Plain"}));
    EXPECT_EQ(server.subscribers[1].name, "/fibonacci (action send_goal, request)");

    RosNodeInterfaces client = ros_node_interfaces({
        {"rr/add_two_intsReply", reply_type, false},
        {"rq/add_two_intsRequest", request_type, true},
        {"rt/chatter", string_type, false},
    });
    EXPECT_EQ(client.clients, (std::vector<RosInterface>{{"/add_two_ints", "example_interfaces/srv/AddTwoInts"}}));
    EXPECT_EQ(client.subscribers, (std::vector<RosInterface>{{"/chatter", "std_msgs/msg/String"}}));
    EXPECT_TRUE(client.services.empty());
    EXPECT_TRUE(client.publishers.empty());
}

// A service's two topics and an action's parts sit together, beside the topic of that name.
TEST(RosTopicOrder, TheTopicsOfOneRosNameSitTogether) {
    std::vector<std::string> names = {"rt/fibonacci/_action/status", "rt/zebra", "plain", "rr/add_two_intsReply",
                                      "rq/fibonacci/_action/send_goalRequest", "rt/chatter", "rq/add_two_intsRequest",
                                      "chatter", "r"};
    // In the expected order, both topics of /add_two_ints come first, reply before request. The
    // plain DDS "chatter" sits right before "rt/chatter", the action's parts sit together, and
    // "/zebra" comes after "plain" and "r".
    std::sort(names.begin(), names.end(), RosTopicOrder());
    EXPECT_EQ(names, (std::vector<std::string>{"rr/add_two_intsReply", "rq/add_two_intsRequest", "chatter",
                                               "rt/chatter", "rq/fibonacci/_action/send_goalRequest",
                                               "rt/fibonacci/_action/status", "plain", "r", "rt/zebra"}));
}
