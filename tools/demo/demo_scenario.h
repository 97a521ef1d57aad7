// The demo domain's scenario file: the participants with their writers and readers, the ROS 2
// participants and other programs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class DemoType { text, telemetry, status, log };

// The data representation a writer offers or a reader accepts; by default DDS's own choice.
enum class DemoRepresentation { any, xcdr1, xcdr2 };

struct DemoEndpoint {
    std::string topic;
    DemoType type = DemoType::text;
    double rate_hz = 1;  // writers only
    bool reliable = true;
    bool transient_local = false;
    std::vector<std::string> partitions;  // empty: the default partition
    DemoRepresentation representation = DemoRepresentation::any;
};

struct DemoParticipantConfig {
    std::string name;
    std::string name_space;
    bool extended_types = false;  // built with the other demo::Status
    int32_t leave_every_sec = 0;  // 0: stays
    // false: no monitoring agent and no name in the user data, as most applications are: the
    // participant is known by its entity name only, and publishes no descriptions or statistics.
    bool agent = true;
    std::vector<DemoEndpoint> writers;
    std::vector<DemoEndpoint> readers;
};

struct DemoScenario {
    int32_t domain_id = 0;
    std::vector<DemoParticipantConfig> participants;
    // ROS 2 participants, "iron" or "humble": the programs demo_ros2_iron and demo_ros2_humble.
    std::vector<std::string> ros2_participants;
    // Other DDS programs to start beside the participants: command lines split at spaces, with
    // "{domain}" replaced by the domain id.
    std::vector<std::string> programs;
};

// Reads the scenario; false on any error, after a message naming the file and the key on
// standard error.
bool load_demo_scenario(const char *path, DemoScenario *scenario);
