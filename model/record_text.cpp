/*
 * Builds the "kind(key)" text by putting the key's text in parentheses after the kind.
 */
#include "record_text.h"

std::string record_text(const char *kind, const DDS_EntityKey_t *key) {
    return std::string(kind) + "(" + entity_key_text(*key) + ")";
}
