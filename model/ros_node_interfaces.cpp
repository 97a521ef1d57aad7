/*
 * Sorts a node's endpoints into publisher, subscriber, service and client lists. Names are shown
 * in ROS 2 form where they follow its rules and keep their DDS text otherwise. Services are added
 * once, because one service appears as both a request and a reply endpoint.
 */
#include "ros_node_interfaces.h"

#include <algorithm>

#include "ros_names.h"

namespace {

// "pkg/srv/Name" from "pkg/srv/Name (request)" or "pkg/srv/Name (response)".
std::string service_type(const std::string &dds_type) {
    std::string type = ros_type_text(dds_type);
    // Cuts the " (request)" or " (response)" that ros_type_text appends, so both endpoints of a
    // service give one type.
    size_t marker = type.rfind(" (");
    return marker == std::string::npos ? type : type.substr(0, marker);
}

void add_once(std::vector<RosInterface> &list, RosInterface interface) {
    if (std::find(list.begin(), list.end(), interface) == list.end()) list.push_back(std::move(interface));
}

RosInterface topic_interface(const RosEndpointNames &endpoint) {
    RosTopicName name = ros_topic_name(endpoint.topic);
    std::string type = ros_type_text(endpoint.type);
    return {name.role == RosRole::none ? endpoint.topic : ros_topic_text(name), type.empty() ? endpoint.type : type};
}

}  // namespace

RosNodeInterfaces ros_node_interfaces(const std::vector<RosEndpointNames> &endpoints) {
    RosNodeInterfaces interfaces;
    for (const RosEndpointNames &endpoint : endpoints) {
        RosTopicName name = ros_topic_name(endpoint.topic);
        const bool request = name.role == RosRole::service_request, reply = name.role == RosRole::service_reply;
        // An action's service parts skip this branch and land in the publisher or subscriber
        // lists.
        if ((request || reply) && name.action.empty()) {
            const bool server = request != endpoint.writer;  // reads requests or writes replies
            add_once(server ? interfaces.services : interfaces.clients, {name.name, service_type(endpoint.type)});
        } else {
            (endpoint.writer ? interfaces.publishers : interfaces.subscribers).push_back(topic_interface(endpoint));
        }
    }
    return interfaces;
}
