// The destinations of a snapshot's text: a file or a descriptor (standard output).
#pragma once

#include <string>

#include "snapshot_document.h"

// Opens the file at path for a snapshot, created or truncated. -1 with *error set (the path and
// the system's reason) when it cannot.
int snapshot_open(const std::string &path, std::string *error);

// Writes text whole to fd; where names the destination in *error when it cannot.
bool snapshot_write(int fd, const std::string &where, const std::string &text, std::string *error);

// A sink for snapshot_stream that writes each piece with snapshot_write.
SnapshotSink snapshot_sink(int fd, const std::string &where, std::string *error);

// Closes fd, which held a snapshot: false with *error set when what was written may be lost.
bool snapshot_close(int fd, const std::string &where, std::string *error);
