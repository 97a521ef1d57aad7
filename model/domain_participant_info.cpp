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
    read_user_data_items();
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
    read_user_data_items();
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

// Each ';' of the user data's text becomes a NUL in the stored value, which the QoS view and the
// snapshot then show up to the end of its first item.
void end_items_with_nul(dds_UserDataQosPolicy &user_data) {
    char *text = reinterpret_cast<char *>(user_data.value);
    std::replace(text, text + user_data_text_length(user_data), ';', '\0');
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

// What the user data's items say: the ROS 2 enclave and the name the participant gives itself.
void DomainParticipantInfo::read_user_data_items() {
    const UserDataItems items = user_data_items(qos.user_data);
    ros_enclave = user_data_item(items, "enclave");
    has_own_name_ = items.count("name") != 0 || items.count("namespace") != 0;
    own_name_ = user_data_item(items, "namespace") + user_data_item(items, "name");
    compose_name();
    end_items_with_nul(qos.user_data);
}

// "Participant (<namespace><name>)" from the user data; without either item there, the
// entity name the participant announced takes their place, and without one, its ROS 2 nodes.
void DomainParticipantInfo::compose_name() {
    const std::string nodes = node_names_text(ros_nodes);
    name = "Participant";
    if (has_own_name_) name += " (" + own_name_ + ")";
    else if (!entity_name.empty()) name += " (" + entity_name + ")";
    else if (!nodes.empty()) name += " (" + nodes + ")";
    if (name_suffix != 0) name += ": " + std::to_string(name_suffix);
}
