// Writing a snapshot's text to its destination.
#pragma once

#include <string>

// Writes text whole to the file at path (created or truncated), or to standard_output when path
// is "-". False with *error set (the path and the system's reason) when it cannot.
bool snapshot_write(const std::string &path, int standard_output, const std::string &text, std::string *error);
