/*
 * Picks which name of a DDS topic or type to display and builds tooltip text that gives both
 * names. The ROS 2 form is shown when one can be derived and DDS names were not asked for;
 * otherwise the DDS name is shown. Fixed-size record names are cut to a string first and then go
 * through the string overloads. Every displayed name passes through valid_utf8, and tooltips start
 * from full_name_text of the record's array.
 */
#include "shown_names.h"

#include <cstring>

#include "full_names.h"
#include "ros_names.h"
#include "tree_rows.h"

namespace {

std::string record_name(const char (&dds_name)[ENTITY_NAME_SIZE]) {
    // strnlen stops at ENTITY_NAME_SIZE, so an array filled to its end without a terminating NUL
    // still gives at most that many bytes.
    return std::string(dds_name, strnlen(dds_name, ENTITY_NAME_SIZE));
}

std::string ros_topic(const std::string &dds_name) { return ros_topic_text(ros_topic_name(dds_name)); }

std::string utf8(const std::string &text) { return valid_utf8(text.c_str(), text.size()); }

std::string shown(const std::string &dds_name, const std::string &ros_name, bool dds_names) {
    // An empty ROS name means no ROS form exists, so the DDS name is shown even when dds_names is
    // false.
    return utf8(dds_names || ros_name.empty() ? dds_name : ros_name);
}

// The shown name, then the other one under its label.
std::string both_names(const std::string &dds_full, const std::string &ros_name, bool dds_names, const char *what) {
    // Without a ROS name the tooltip is the full DDS name alone, with no label line.
    if (ros_name.empty()) return dds_full;
    // For example, with dds_names true, "rt/chatter" gives "<full DDS name>\nROS 2 topic:
    // /chatter".
    if (dds_names) return dds_full + "\nROS 2 " + what + ": " + utf8(ros_name);
    return utf8(ros_name) + "\nDDS " + what + ": " + dds_full;
}

}  // namespace

std::string shown_topic_name(const std::string &dds_name, bool dds_names) {
    return shown(dds_name, ros_topic(dds_name), dds_names);
}

std::string shown_type_name(const std::string &dds_name, bool dds_names) {
    return shown(dds_name, ros_type_text(dds_name), dds_names);
}

std::string shown_topic_name(const char (&dds_name)[ENTITY_NAME_SIZE], bool dds_names) {
    return shown_topic_name(record_name(dds_name), dds_names);
}

std::string shown_type_name(const char (&dds_name)[ENTITY_NAME_SIZE], bool dds_names) {
    return shown_type_name(record_name(dds_name), dds_names);
}

std::string topic_tooltip_text(const char (&dds_name)[ENTITY_NAME_SIZE], bool dds_names) {
    return both_names(full_name_text(dds_name), ros_topic(record_name(dds_name)), dds_names, "topic");
}

std::string type_tooltip_text(const char (&dds_name)[ENTITY_NAME_SIZE], bool dds_names) {
    return both_names(full_name_text(dds_name), ros_type_text(record_name(dds_name)), dds_names, "type");
}
