/*
 * Bounds and repairs texts that come from the network.
 */
#include "bounded_text.h"

#include <cstdlib>
#include <cstring>

#include <norvadds/utf8_text.h>

void copy_entity_name(char (&dst)[ENTITY_NAME_SIZE], const char *src) {
    // Capping at 255 leaves a terminator; the memset clears bytes of a longer earlier name.
    size_t length = src != nullptr ? strnlen(src, ENTITY_NAME_SIZE - 1) : 0;
    if (length != 0) memcpy(dst, src, length);
    memset(dst + length, 0, ENTITY_NAME_SIZE - length);
}

std::string valid_utf8(const char *text, size_t max_length) {
    char *valid = utf8_make_valid(text, max_length);
    std::string result = valid != nullptr ? valid : "";
    // A null result becomes an empty string.
    free(valid);
    return result;
}
