#include "matches_text.h"

#include <vector>

#include "ros_names.h"
#include "topic_analysis.h"

namespace {

// "<key> of <participant> on <host>", the participant as the window names it, and its ROS 2
// node when a node lists it: "<key> of node /talker of <participant> on <host>".
template <typename Endpoint>
std::string counterpart_text(const orrery_monitor &monitor, const Endpoint &endpoint) {
    const DDS_EntityKey_t participant_key = participant_key_of(endpoint.get_entity_key());
    const DomainParticipantInfo *participant = monitor.participants.find(participant_key);
    std::string text = entity_key_text(*endpoint.get_entity_key());
    if (!endpoint.ros_node.empty()) text += " of node " + endpoint.ros_node;
    if (participant == nullptr) return text + " of an undiscovered participant";
    return text + " of " + participant->name + " on " + participant->host_address;
}

// "'/chatter' (DDS topic 'rt/chatter')" for a ROS 2 topic, "'chatter'" for a plain DDS one.
std::string topic_text(const char *dds_topic) {
    std::string ros_name = ros_topic_text(ros_topic_name(dds_topic));
    if (ros_name.empty()) return std::string("'") + dds_topic + "'";
    return "'" + ros_name + "' (DDS topic '" + dds_topic + "')";
}

// One counterpart a paragraph, in key order: its verdict, then its reasons indented.
template <typename Self, typename Other>
std::string section(const orrery_monitor &monitor, const Self &self, const std::vector<const Other *> &counterparts,
                    const char *other_side, bool self_is_writer) {
    std::string text = "Matches";
    if (self.discovered.topic.empty()) return text + "\n  not known until discovery reports this endpoint";
    for (const Other *other : counterparts) {
        const EndpointFacts &writer = self_is_writer ? self.discovered : other->discovered;
        const EndpointFacts &reader = self_is_writer ? other->discovered : self.discovered;
        PairAnalysis pair = analyse_pair(writer, reader);
        text += std::string("\n  ") + other_side + " " + counterpart_text(monitor, *other) + ": " +
                match_verdict_name(pair.verdict);
        for (const std::string &reason : match_reasons(writer, reader, pair)) text += "\n    " + reason;
    }
    if (counterparts.empty()) text += std::string("\n  no ") + other_side + " of " + topic_text(self.topic_name);
    return text;
}

}  // namespace

std::string matches_text(const orrery_monitor &monitor, const DataWriterInfo &writer) {
    return section(monitor, writer, topic_endpoints(monitor, writer.topic_name).readers, "reader", true);
}

std::string matches_text(const orrery_monitor &monitor, const DataReaderInfo &reader) {
    return section(monitor, reader, topic_endpoints(monitor, reader.topic_name).writers, "writer", false);
}
