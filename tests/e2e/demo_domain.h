// The demo domain for end-to-end tests: the demo's scenario (two QoS clashes, a type clash, a
// participant that leaves and comes back, one without the agent, the ROS 2 participants of
// Iron and Humble, ddsperf beside them) on a domain of the test's own, on the loopback
// configuration.
#pragma once

#include <string>
#include <vector>

#include "test_support.h"

namespace e2e {

// Writes the scenario and the DDS library's file into dir; returns the command line that starts
// the demo launcher (demo_exe) on them.
std::vector<std::string> demo_command(const std::string &demo_exe, const test_support::TempDir &dir, int domain_id,
                                      int leave_every_sec);
// The same for a scenario of the caller's (whose domain_id it sets).
std::vector<std::string> demo_command_of(const std::string &demo_exe, const test_support::TempDir &dir, int domain_id,
                                         const std::string &scenario);

}  // namespace e2e
