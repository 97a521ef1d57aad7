// The JSON snapshot of what the monitor knows of its domain: format version, domain id and time,
// the findings summary, then hosts -> participants -> writers and readers. The same document
// for the headless mode and the window's export; docs/snapshot.md describes it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "orrery_monitor.h"

const int SNAPSHOT_FORMAT_VERSION = 1;

// Builds the document from the registries, every list in key order so that one picture always
// gives one text. The caller holds the monitor's lock.
nlohmann::ordered_json snapshot_document(const orrery_monitor &monitor, int32_t domain_id,
                                         std::chrono::system_clock::time_point time);

// True when a writer or reader is flagged "Incompatible QoS" or "Inconsistent Topic", as the
// window shows it. The flags stay once set, while the summary lists what the endpoints' last
// failed validations found: a clash whose other endpoint has gone keeps its flag.
bool snapshot_has_findings(const nlohmann::ordered_json &document);

// The document as text: indented, each invalid UTF-8 byte from the network replaced by U+FFFD,
// ending in a line end.
std::string snapshot_text(const nlohmann::ordered_json &document);
