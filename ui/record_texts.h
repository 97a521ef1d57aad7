// A record's texts as the views show them: names from the network made valid UTF-8 and cut at
// their field's size.
#pragma once

#include <string>

#include "bounded_text.h"
#include "domain_participant_info.h"

std::string key_text_of(const EntityInfo &entity);
std::string host_text_of(const DomainParticipantInfo &participant);
std::string display_name_of(const DomainParticipantInfo &participant);
// Topic and type names fill their 256 bytes and may lack a terminator.
std::string name_text(const char (&name)[ENTITY_NAME_SIZE]);

// A ROS 2 node's name (from a node list, or a writer's or reader's ros_node) as the views show it.
std::string node_name_text(const std::string &name);
// The participant's node whose shown name this is, or null.
const RosNodeEntry *node_shown_as(const DomainParticipantInfo &participant, const std::string &shown_name);
