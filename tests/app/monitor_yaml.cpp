/*
 * Builds monitor configuration YAML for the tests as text, one section at a time. MONITORING gets
 * domain 7 and six monitoring topics, DATA_CAPTURE gets a minimum separation, and LOGGING comes in
 * console or file form. file joins three sections, and valid joins the defaults into a file the
 * loader accepts.
 */
#include "monitor_yaml.h"

namespace monitor_yaml {

std::string monitoring_section() {
    std::string text = "MONITORING:\n  domain_id: 7\n";
    const char *topics[][2] = {
        {"DomainParticipantDescription", "DomainParticipantDescription"},
        {"DataWriterDescription", "DataWriterDescription"},
        {"DataReaderDescription", "DataReaderDescription"},
        {"DomainParticipantEntityStatistics", "SimpleDomainParticipantEntityStatistics"},
        {"DataWriterEntityStatistics", "SimpleDataWriterEntityStatistics"},
        {"DataReaderEntityStatistics", "SimpleDataReaderEntityStatistics"},
    };
    // Each row gives the YAML key and topic-name suffix first and the type-name suffix second; for
    // the statistics topics the type adds "Simple".
    for (const auto &topic : topics) {
        text += std::string("  ") + topic[0] + ":\n";
        text += std::string("    topic_name: vodazada/monitoring/") + topic[0] + "\n";
        text += std::string("    type_name: DDSMonitoring::") + topic[1] + "\n";
    }
    return text;
}

std::string data_capture_section(const std::string &sec, const std::string &nanosec) {
    return "DATA_CAPTURE:\n  time_based_filter:\n    minimum_separation:\n      sec: " + sec +
           "\n      nanosec: " + nanosec + "\n";
}

std::string console_logging(const std::string &level) {
    return "LOGGING:\n  type: console\n  level: " + level + "\n";
}

std::string file_logging(const std::string &path, const std::string &level,
                         const std::string &max_size, const std::string &max_rotation,
                         const std::string &max_lifespan) {
    // The path is quoted, so characters that mean something in YAML stay part of the string.
    std::string text = "LOGGING:\n  type: file\n  level: " + level + "\n  file:\n    path: \"" +
                       path + "\"\n";
    // An empty limit drops its line altogether, so a test can leave a key out as well as give it a
    // bad value.
    if (!max_size.empty()) text += "    max_size: " + max_size + "\n";
    if (!max_rotation.empty()) text += "    max_rotation: " + max_rotation + "\n";
    if (!max_lifespan.empty()) text += "    max_lifespan: " + max_lifespan + "\n";
    return text;
}

std::string file(const std::string &monitoring, const std::string &data_capture,
                 const std::string &logging) {
    return monitoring + data_capture + logging;
}

std::string valid(const std::string &level) {
    return file(monitoring_section(), data_capture_section(), console_logging(level));
}

}  // namespace monitor_yaml
