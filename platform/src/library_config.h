// The library's own configuration: the YAML file named by the environment variable
// VODAZADA_CONFIG.
#pragma once

#include <optional>
#include <string>

namespace norvadds {

enum class TransportKind {
    cyclone, // a real DDS network through Cyclone DDS
    none,    // in-process only: samples arrive through the testing hooks
};

struct LibraryConfig {
    TransportKind transport = TransportKind::cyclone;
    std::string cyclone_config; // Cyclone DDS XML, inline or a file:// URI; empty for its defaults
    bool monitoring_subscription = true;
};

// Reads the file named by VODAZADA_CONFIG now. The defaults when the variable is unset or the
// file does not exist; std::nullopt when the file is unreadable or holds an invalid value (the
// reason is logged). Unknown keys are logged as warnings and ignored.
std::optional<LibraryConfig> load_library_config();

}  // namespace norvadds
