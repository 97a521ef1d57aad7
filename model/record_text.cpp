#include "record_text.h"

std::string record_text(const char *kind, const DDS_EntityKey_t *key) {
    char key_text[ENTITY_KEY_TEXT_LENGTH + 1];
    entity_key_tostr(key, key_text);
    return std::string(kind) + "(" + key_text + ")";
}
