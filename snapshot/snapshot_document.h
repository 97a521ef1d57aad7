// The JSON snapshot of what the monitor knows of its domain: format version, domain id and time,
// the findings summary (with the match analysis' findings), the topics with every writer/reader
// pair's verdict, then hosts -> participants -> writers and readers. The same text for the
// headless mode and the window's export; docs/snapshot.md describes it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "orrery_monitor.h"
#include "recording_json.h"

const int SNAPSHOT_FORMAT_VERSION = 2;

// Whether the match analysis found errors or warnings (topic_analysis.h).
struct SnapshotSeverities {
    bool errors = false;
    bool warnings = false;
};

// Takes consecutive pieces of the text; false stops the writing.
using SnapshotSink = std::function<bool(const std::string &piece)>;

// Writes the snapshot's text (indented, each invalid UTF-8 byte from the network replaced by
// U+FFFD, ending in a line end) through sink. The JSON of one participant with its writers and
// readers is built at a time, so that a large domain's document never sits whole in memory;
// every list is in key order, so that one picture always gives one text. With a recording being
// made or replayed, the document says what it lost. *found, when given, says whether the match
// analysis found errors or warnings. The caller holds the monitor's lock. False as soon as sink
// fails.
bool snapshot_stream(const orrery_monitor &monitor, int32_t domain_id, std::chrono::system_clock::time_point time,
                     const SnapshotSink &sink, const SnapshotRecording *recording = nullptr,
                     SnapshotSeverities *found = nullptr);

// True when a writer or reader is flagged "Incompatible QoS" or "Inconsistent Topic", as the
// window shows it. The flags stay once set, while the summary lists what the endpoints' last
// failed validations found: a clash whose other endpoint has gone keeps its flag. The caller
// holds the monitor's lock.
bool snapshot_has_findings(const orrery_monitor &monitor);
