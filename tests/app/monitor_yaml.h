// Monitor configuration files for the tests: a complete valid file whose sections can be
// replaced one at a time.
#pragma once

#include <string>

namespace monitor_yaml {

std::string monitoring_section();
std::string data_capture_section(const std::string &sec = "0", const std::string &nanosec = "0");
std::string console_logging(const std::string &level = "info");
// A /LOGGING section in file mode; limits given as text so that tests can break them.
std::string file_logging(const std::string &path, const std::string &level = "debug",
                         const std::string &max_size = "1048576",
                         const std::string &max_rotation = "3",
                         const std::string &max_lifespan = "3600");

// The three sections together.
std::string file(const std::string &monitoring, const std::string &data_capture,
                 const std::string &logging);
// A valid file with console logging at the given level.
std::string valid(const std::string &level = "info");

}  // namespace monitor_yaml
