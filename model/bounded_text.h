// Texts that arrive from the network: copies into fixed 256-byte fields, and valid UTF-8 copies.
#pragma once

#include <cstddef>
#include <string>

const size_t ENTITY_NAME_SIZE = 256;

// Copies at most 255 characters of src (which may lack a terminator within 256 bytes) and
// always terminates dst. A NULL src gives an empty text.
void copy_entity_name(char (&dst)[ENTITY_NAME_SIZE], const char *src);

// What GTK and Prometheus need, valid UTF-8: the text up to its terminator or max_length bytes,
// each invalid byte replaced by U+FFFD.
std::string valid_utf8(const char *text, size_t max_length = std::string::npos);
