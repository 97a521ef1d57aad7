/*
 * Resolves a node's listed writer and reader keys against the registries, collecting topic and
 * type names for ros_node_interfaces and counting the keys not found.
 */
#include "ros_node_view.h"

#include <cstring>

namespace {

template <typename Record>
void add_endpoints(const EntityRegistry<Record> &registry, const std::vector<DDS_EntityKey_t> &keys, bool writer,
                   std::vector<RosEndpointNames> &endpoints, size_t &not_discovered) {
    for (const DDS_EntityKey_t &key : keys) {
        const Record *record = registry.find(key);
        if (record == nullptr) {
            ++not_discovered;
            continue;
        }
        // strnlen bounds each name by ENTITY_NAME_SIZE, so a field without a terminator is not
        // read past its end.
        endpoints.push_back({std::string(record->topic_name, strnlen(record->topic_name, ENTITY_NAME_SIZE)),
                             std::string(record->type_name, strnlen(record->type_name, ENTITY_NAME_SIZE)), writer});
    }
}

}  // namespace

RosNodeView ros_node_view(const orrery_monitor &monitor, const RosNodeEntry &node) {
    RosNodeView view;
    std::vector<RosEndpointNames> endpoints;
    add_endpoints(monitor.writers, node.writers, true, endpoints, view.not_discovered);
    add_endpoints(monitor.readers, node.readers, false, endpoints, view.not_discovered);
    view.interfaces = ros_node_interfaces(endpoints);
    return view;
}
