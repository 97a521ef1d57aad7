// The topic names of the monitored application's "named" mode, shared with the tests that
// check them: 300 bytes that differ only in the last one.
#pragma once

#include <string>

inline std::string long_topic_name(char last) { return "e2e/" + std::string(295, 'l') + last; }
