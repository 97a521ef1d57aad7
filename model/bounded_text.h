// Copies of texts that arrive from the network into fixed 256-byte fields.
#pragma once

#include <cstddef>

const size_t ENTITY_NAME_SIZE = 256;

// Copies at most 255 characters of src (which may lack a terminator within 256 bytes) and
// always terminates dst. A NULL src gives an empty text.
void copy_entity_name(char (&dst)[ENTITY_NAME_SIZE], const char *src);
