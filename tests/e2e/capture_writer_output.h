// What capture_writer (capture_writer.c) printed: its writer's GUID, its samples as JSON, and its
// publication-matched counts in order.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "entity_key.h"

namespace e2e {

struct WriterOutput {
    std::string guid;  // 32 hexadecimal digits; empty until printed
    std::vector<nlohmann::json> samples;
    std::vector<int> matched;

    // The key the monitor files the writer under (see monitor_key).
    DDS_EntityKey_t monitor_key() const;
};

// Reads the output file as it stands; a line still being written is left out.
WriterOutput read_writer_output(const std::string &path);

}  // namespace e2e
