/*
 * Converts the ROS 2 views of names and nodes into JSON. The name helpers return empty texts for
 * non-ROS names, and these become null rather than "". Each node is resolved against the monitor
 * through ros_node_view to list its publishers, subscribers, services and clients.
 */
#include "ros_json.h"

#include "ros_names.h"
#include "ros_node_view.h"

using json = nlohmann::ordered_json;

namespace {

json text_or_null(const std::string &text) { return text.empty() ? json(nullptr) : json(text); }

json keys_json(const std::vector<DDS_EntityKey_t> &keys) {
    json list = json::array();
    for (const DDS_EntityKey_t &key : keys) list.push_back(entity_key_text(key));
    return list;
}

json interfaces_json(const std::vector<RosInterface> &interfaces) {
    json list = json::array();
    for (const RosInterface &interface : interfaces) list.push_back({{"name", interface.name}, {"type", interface.type}});
    return list;
}

}  // namespace

json ros_topic_json(const std::string &dds_topic) { return text_or_null(ros_topic_text(ros_topic_name(dds_topic))); }

json ros_name_json(const std::string &dds_topic, const std::string &dds_type) {
    json topic = ros_topic_json(dds_topic), type = text_or_null(ros_type_text(dds_type));
    // A topic may follow ROS 2 naming while its type does not, or the reverse. The object then
    // holds null for the side that does not, and only when both are missing is the result null.
    if (topic.is_null() && type.is_null()) return nullptr;
    return {{"topic", topic}, {"type", type}};
}

json ros_nodes_json(const orrery_monitor &monitor, const DomainParticipantInfo &participant) {
    json nodes = json::array();
    for (const RosNodeEntry &node : participant.ros_nodes) {
        RosNodeView view = ros_node_view(monitor, node);
        nodes.push_back({{"name", node.name},
                         {"writers", keys_json(node.writers)},
                         {"readers", keys_json(node.readers)},
                         {"publishers", interfaces_json(view.interfaces.publishers)},
                         {"subscribers", interfaces_json(view.interfaces.subscribers)},
                         {"services", interfaces_json(view.interfaces.services)},
                         {"clients", interfaces_json(view.interfaces.clients)}});
    }
    return nodes;
}
