// The names ROS 2 puts on DDS, read back as ROS 2 engineers write them. A topic "/ns/name" is the
// DDS topic "rt/ns/name"; a service "/s" is the request topic "rq/sRequest" and the reply topic
// "rr/sReply"; other prefixes ("rs", "rp", "ra") are ROS 2's too; an action "/a" is made of
// topics and services under "/a/_action/". A type "pkg/msg/Name" is the DDS type
// "pkg::msg::dds_::Name_", and a service's request and reply types end in "_Request_" and
// "_Response_". A name that follows none of these rules is plain DDS and has no ROS 2 name.
// Plain functions of strings: no threads, no DDS calls.
#pragma once

#include <string>

enum class RosRole {
    none,              // plain DDS
    topic,             // "rt/"
    service_request,   // "rq/...Request"
    service_reply,     // "rr/...Reply"
    service,           // "rs/"
    parameter,         // "rp/"
    action,            // "ra/"
};

struct RosTopicName {
    RosRole role = RosRole::none;
    std::string name;    // "/chatter", "/add_two_ints"; empty for plain DDS
    std::string action;  // "/fibonacci" for a part of that action, else empty
    std::string part;    // the action's part: "status", "feedback", "send_goal", "cancel_goal", "get_result"
};

RosTopicName ros_topic_name(const std::string &dds_topic);

// The ROS 2 name as shown: "/chatter", "/add_two_ints (request)", "/fibonacci (action
// send_goal, reply)"; empty for plain DDS.
std::string ros_topic_text(const RosTopicName &name);

// "std_msgs/msg/String" for "std_msgs::msg::dds_::String_", "example_interfaces/srv/AddTwoInts
// (request)" for "example_interfaces::srv::dds_::AddTwoInts_Request_"; empty for a type that is
// not ROS 2's.
std::string ros_type_text(const std::string &dds_type);

// An order of DDS topic names in which the topics of one ROS 2 name sit together, whatever their
// prefix: a service's request and reply, an action's topics and services, a topic beside them. It
// compares the names without a leading "r?/" first, then the whole names.
struct RosTopicOrder {
    bool operator()(const std::string &a, const std::string &b) const;
};
