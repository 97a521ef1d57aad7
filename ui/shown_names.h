// The topic and type names the views show: a ROS 2 name ("/chatter", "std_msgs/msg/String")
// where the DDS name is one of ROS 2's, unless the user asked for the DDS names ("Show DDS
// names"); and the tooltip text that always gives both. Names from the network are made valid
// UTF-8; a name the DDS library shortened is read in full.
#pragma once

#include <string>

#include "bounded_text.h"

// dds_name: a record's topic or type name, as the record keeps it.
std::string shown_topic_name(const char (&dds_name)[ENTITY_NAME_SIZE], bool dds_names);
std::string shown_type_name(const char (&dds_name)[ENTITY_NAME_SIZE], bool dds_names);
std::string shown_topic_name(const std::string &dds_name, bool dds_names);
std::string shown_type_name(const std::string &dds_name, bool dds_names);

// "<full DDS name>" for a plain DDS name; "/chatter\nDDS topic: rt/chatter" for a ROS 2 one (the
// shown name first, the other under it).
std::string topic_tooltip_text(const char (&dds_name)[ENTITY_NAME_SIZE], bool dds_names);
std::string type_tooltip_text(const char (&dds_name)[ENTITY_NAME_SIZE], bool dds_names);
