// The --capture launch mode: the monitor without a window, printing the samples of one topic as
// JSON lines on standard output until a stop signal or --count samples.
#pragma once

#include "launch_options.h"

// Joins the configured domain and waits (at most options.timeout_sec) for a writer of
// options.capture_topic that announced its type, then captures the topic in its writers'
// partitions, one JSON object a line: {"topic", "source_timestamp", "writer", "sample"} (or
// "bytes" and "error" as captured_text.h gives them). Returns 0 after a stop signal or the count,
// EXIT_CANNOT_RUN with the reason on standard error when nobody writes the topic, its writers
// sent no type information, the type lookup timed out or the capture failed.
int run_headless_capture(const LaunchOptions &options);
