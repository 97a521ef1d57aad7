// The 16-byte key of a DDS entity (its GUID in wire order) and its text form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// Bytes 0-11: participant prefix; 12-14: entity key; 15: entity kind. A participant's key is
// its prefix followed by four zero bytes.
struct DDS_EntityKey_t {
    uint8_t value[16];
};

// Length of the text form without its terminator: four groups of eight hexadecimal digits.
const size_t ENTITY_KEY_TEXT_LENGTH = 35;

// Writes "xxxxxxxx xxxxxxxx xxxxxxxx xxxxxxxx" (lower case) into out, which holds at least 36
// bytes.
void entity_key_tostr(const DDS_EntityKey_t *key, char *out);
// The text form as a string.
std::string entity_key_text(const DDS_EntityKey_t &key);
// Reads the text form back (either case). A byte whose place in the text holds no hexadecimal
// digit, or lies beyond the text's end, keeps its previous value.
void entity_key_fromstr(DDS_EntityKey_t *key, const char *text);

// The key of the participant of a writer or reader: the prefix and four zero bytes.
DDS_EntityKey_t participant_key_of(const DDS_EntityKey_t *key);
// The same 12-byte prefix.
bool same_participant_prefix(const DDS_EntityKey_t *a, const DDS_EntityKey_t *b);
// Reverses the last four bytes (the entity id), as the discovery and monitoring samples
// carry them.
void reverse_entity_id(DDS_EntityKey_t *key);

// Hash and equality over all 16 bytes, for the registries.
struct EntityKeyHash {
    size_t operator()(const DDS_EntityKey_t &key) const {
        uint64_t words[2];
        memcpy(words, key.value, sizeof words);
        return static_cast<size_t>(words[0] ^ words[1]);
    }
};

struct EntityKeyEqual {
    bool operator()(const DDS_EntityKey_t &a, const DDS_EntityKey_t &b) const {
        return memcmp(a.value, b.value, sizeof a.value) == 0;
    }
};
