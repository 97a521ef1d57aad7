#include "domain_participant_info.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "record_text.h"

// The leading part of the QoS that a description carries.
const size_t PARTICIPANT_QOS_BLOCK_SIZE = 264;

DomainParticipantInfo::DomainParticipantInfo(const DDS_EntityKey_t *key, bool alive)
    : EntityInfo(key, alive) {}

DomainParticipantInfo::~DomainParticipantInfo() { dds_DomainParticipantQos_finalize(&qos); }

void DomainParticipantInfo::update(const dds_ParticipantBuiltinTopicData *data) {
    dds_DomainParticipantQos_finalize(&qos);
    memset(&qos, 0, sizeof qos);
    qos.user_data = data->user_data;
    entity_name.assign(data->entity_name, strnlen(data->entity_name, sizeof data->entity_name));
    compose_name();
    size_t label_length = strnlen(data->host_label, sizeof data->host_label);
    if (label_length != 0) {
        label_length = std::min(label_length, sizeof host_address - 1);
        memcpy(host_address, data->host_label, label_length);
        host_address[label_length] = '\0';
        return;
    }
    const uint8_t *b = get_entity_key()->value;
    snprintf(host_address, sizeof host_address, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
}

void DomainParticipantInfo::update(const DDSMonitoring_DomainParticipantDescription *desc) {
    dds_DomainParticipantQos_finalize(&qos);
    memset(&qos, 0, sizeof qos);
    memcpy(&qos, &desc->qos, PARTICIPANT_QOS_BLOCK_SIZE);
    dds_DomainParticipantQos_copy(&qos, &qos);
    has_description = true;
    name_suffix = desc->name_suffix;
    compose_name();
}

void DomainParticipantInfo::update(const DDSMonitoring_SimpleDomainParticipantEntityStatistics *stat) {
    statistics = *stat;
    has_statistics = true;
    if (!history) history = std::make_unique<ParticipantHistory>();
    history->add(*stat);
}

std::string DomainParticipantInfo::to_string() const {
    return record_text("DomainParticipant", get_entity_key());
}

namespace {

struct NameItems {
    bool has_name = false;
    bool has_namespace = false;
    std::string name;
    std::string name_space;
};

// Splits the user data at ';' into "name=..." and "namespace=..." items; a later item wins.
// Each ';' that ends an item is overwritten with a NUL in the stored value, which the QoS view
// shows afterwards. The text ends at the first NUL or at the end of the 256-byte value.
NameItems split_name_items(dds_UserDataQosPolicy *user_data) {
    NameItems items;
    char *text = reinterpret_cast<char *>(user_data->value);
    size_t length = strnlen(text, sizeof user_data->value);
    for (size_t start = 0; start < length;) {
        char *separator = static_cast<char *>(memchr(text + start, ';', length - start));
        size_t end = separator != nullptr ? static_cast<size_t>(separator - text) : length;
        if (separator != nullptr) *separator = '\0';
        std::string piece(text + start, end - start);
        if (piece.compare(0, 10, "namespace=") == 0) {
            items.has_namespace = true;
            items.name_space = piece.substr(10);
        } else if (piece.compare(0, 5, "name=") == 0) {
            items.has_name = true;
            items.name = piece.substr(5);
        }
        start = end + 1;
    }
    return items;
}

// "/talker, /listener": the nodes in the list, at most three names and then how many more;
// empty when there is none.
std::string node_names_text(const RosNodes &nodes) {
    const size_t shown = 3;
    std::string text;
    size_t count = 0;
    for (const RosNodeEntry &node : nodes) {
        if (!node.alive) continue;
        if (count++ < shown) text += (text.empty() ? "" : ", ") + node.name;
    }
    if (count > shown) text += " and " + std::to_string(count - shown) + " more";
    return text;
}

}  // namespace

void DomainParticipantInfo::set_ros_nodes(RosNodes listed, Clock::time_point now) {
    ros_nodes = ros_nodes_after(ros_nodes, std::move(listed), now);
    compose_name();
}

bool DomainParticipantInfo::forget_nodes_left_before(Clock::time_point cutoff) {
    auto gone = std::remove_if(ros_nodes.begin(), ros_nodes.end(), [&](const RosNodeEntry &node) {
        return !node.alive && node.not_alive_since < cutoff;
    });
    if (gone == ros_nodes.end()) return false;
    ros_nodes.erase(gone, ros_nodes.end());
    compose_name();
    return true;
}

// "Participant (<namespace><name>)" from the user data; without either item there, the
// entity name the participant announced takes their place, and without one, its ROS 2 nodes.
void DomainParticipantInfo::compose_name() {
    name = "Participant";
    NameItems items;
    if (qos.user_data.size != 0) items = split_name_items(&qos.user_data);
    if (items.has_name || items.has_namespace) name += " (" + items.name_space + items.name + ")";
    else if (!entity_name.empty()) name += " (" + entity_name + ")";
    else if (!node_names_text(ros_nodes).empty()) name += " (" + node_names_text(ros_nodes) + ")";
    if (name_suffix != 0) name += ": " + std::to_string(name_suffix);
}
