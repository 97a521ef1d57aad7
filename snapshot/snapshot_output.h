// Writing a snapshot's text to its destination.
#pragma once

#include <string>

// Opens the file at path for a snapshot, created or truncated. -1 with *error set (the path and
// the system's reason) when it cannot.
int snapshot_open(const std::string &path, std::string *error);

// Writes text whole to fd; where names the destination in *error when it cannot.
bool snapshot_write(int fd, const std::string &where, const std::string &text, std::string *error);

// Opens, writes and closes the file at path.
bool snapshot_save(const std::string &path, const std::string &text, std::string *error);
