/*
 * Converts entity keys to and from their spaced hexadecimal text and derives participant keys from
 * writer and reader keys.
 */
#include "entity_key.h"

#include <cstdio>
#include <utility>

void entity_key_tostr(const DDS_EntityKey_t *key, char *out) {
    const uint8_t *b = key->value;
    snprintf(out, ENTITY_KEY_TEXT_LENGTH + 1,
             "%02x%02x%02x%02x %02x%02x%02x%02x %02x%02x%02x%02x %02x%02x%02x%02x", b[0], b[1],
             b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
             b[15]);
}

std::string entity_key_text(const DDS_EntityKey_t &key) {
    char text[ENTITY_KEY_TEXT_LENGTH + 1];
    entity_key_tostr(&key, text);
    return text;
}

void entity_key_fromstr(DDS_EntityKey_t *key, const char *text) {
    size_t length = strlen(text);
    for (size_t i = 0; i < sizeof key->value; ++i) {
        // Each group of four bytes takes eight digits plus one space: byte 4 starts at 2 × 4 + 1 =
        // 9, byte 15 at 30 + 3 = 33.
        size_t position = 2 * i + i / 4;
        if (position >= length) return;
        unsigned char byte = 0;
        if (sscanf(text + position, "%2hhx", &byte) == 1) key->value[i] = byte;
    }
}

DDS_EntityKey_t participant_key_of(const DDS_EntityKey_t *key) {
    DDS_EntityKey_t participant = *key;
    // Zeroing bytes 12-15 clears the entity key and kind, leaving the 12-byte prefix.
    memset(participant.value + 12, 0, 4);
    return participant;
}

bool same_participant_prefix(const DDS_EntityKey_t *a, const DDS_EntityKey_t *b) {
    return memcmp(a->value, b->value, 12) == 0;
}

void reverse_entity_id(DDS_EntityKey_t *key) {
    // Two swaps turn bytes 12, 13, 14, 15 into 15, 14, 13, 12; applying it twice restores the key.
    std::swap(key->value[12], key->value[15]);
    std::swap(key->value[13], key->value[14]);
}
