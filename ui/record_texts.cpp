/*
 * Turns record fields into display strings, passing names and hosts through valid_utf8 bounded by
 * their array or string length, so unterminated arrays stop at their size.
 */
#include "record_texts.h"

#include "tree_rows.h"

std::string key_text_of(const EntityInfo &entity) { return entity_key_text(*entity.get_entity_key()); }

std::string host_text_of(const DomainParticipantInfo &participant) {
    return valid_utf8(participant.host_address, sizeof participant.host_address);
}

std::string display_name_of(const DomainParticipantInfo &participant) {
    return valid_utf8(participant.name.c_str(), participant.name.size());
}

std::string name_text(const char (&name)[ENTITY_NAME_SIZE]) { return valid_utf8(name, ENTITY_NAME_SIZE); }

std::string node_name_text(const std::string &name) { return valid_utf8(name.c_str(), name.size()); }

// Compares against each node's shown text rather than its raw name, so the text a view displays
// finds its entry.
const RosNodeEntry *node_shown_as(const DomainParticipantInfo &participant, const std::string &shown_name) {
    for (const RosNodeEntry &node : participant.ros_nodes)
        if (node_name_text(node.name) == shown_name) return &node;
    return nullptr;
}
