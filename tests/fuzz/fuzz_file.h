// The fuzz input written to a file, for the loaders that read configuration files by path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Writes the bytes to <name> in a folder of this process (removed at exit) and returns the
// file's path.
std::string write_file(const std::string &name, const uint8_t *data, size_t size);
std::string write_file(const std::string &name, const std::string &text);

}  // namespace fuzz
