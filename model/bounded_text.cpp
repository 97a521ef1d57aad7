#include "bounded_text.h"

#include <cstring>

void copy_entity_name(char (&dst)[ENTITY_NAME_SIZE], const char *src) {
    size_t length = src != nullptr ? strnlen(src, ENTITY_NAME_SIZE - 1) : 0;
    if (length != 0) memcpy(dst, src, length);
    memset(dst + length, 0, ENTITY_NAME_SIZE - length);
}
