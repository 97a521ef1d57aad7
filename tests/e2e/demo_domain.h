// The demo domain for end-to-end tests: the demo's scenario (two QoS clashes, a type clash, a
// participant that leaves and comes back, one without the agent, ddsperf beside them) on a
// domain of the test's own, on the loopback configuration.
#pragma once

#include <string>
#include <vector>

#include "test_support.h"

namespace e2e {

// Writes the scenario and the DDS library's file into dir; returns the command line that starts
// the demo launcher (demo_exe) on them.
std::vector<std::string> demo_command(const std::string &demo_exe, const test_support::TempDir &dir, int domain_id,
                                      int leave_every_sec);

}  // namespace e2e
