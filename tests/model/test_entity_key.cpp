// Entity keys: their text form both ways, the participant prefix, and registry hashing.
#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

#include "entity_info.h"
#include "entity_key.h"

namespace {

// The buffer holds ENTITY_KEY_TEXT_LENGTH characters plus one byte for the terminator that
// entity_key_tostr writes, and it is copied into the returned string before it goes out of scope.
std::string text_of(const DDS_EntityKey_t &key) {
    char text[ENTITY_KEY_TEXT_LENGTH + 1];
    entity_key_tostr(&key, text);
    return text;
}

TEST(EntityKeyText, FormatsFourGroupsOfEightLowerCaseDigits) {
    DDS_EntityKey_t zero{};
    EXPECT_EQ(text_of(zero), "00000000 00000000 00000000 00000000");
    // Each group is four key bytes written as two hex digits apiece. For example, bytes 0x01 0x0f
    // 0xa0 0xff give "010fa0ff", so single-digit bytes keep their leading zero.
    DDS_EntityKey_t key{{0x01, 0x0f, 0xa0, 0xff, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}};
    EXPECT_EQ(text_of(key), "010fa0ff 04050607 08090a0b 0c0d0e0f");

    DDS_EntityKey_t parsed{};
    entity_key_fromstr(&parsed, "010FA0FF 04050607 08090A0B 0C0D0E0F");
    EXPECT_EQ(memcmp(parsed.value, key.value, 16), 0) << "upper case parses to the same key";
}

TEST(EntityKeyText, RoundTripsEveryKey) {
    // The fixed seed makes a failing key reproducible. Each key byte keeps only the low eight bits
    // of a 32-bit draw.
    std::mt19937 random(7);
    for (int round = 0; round < 1000; ++round) {
        DDS_EntityKey_t key;
        for (uint8_t &byte : key.value) byte = static_cast<uint8_t>(random());
        DDS_EntityKey_t parsed{};
        entity_key_fromstr(&parsed, text_of(key).c_str());
        ASSERT_EQ(memcmp(parsed.value, key.value, 16), 0) << text_of(key);
    }
}

TEST(EntityKeyText, AShortTextLeavesTheMissingBytesAsTheyWere) {
    DDS_EntityKey_t key;
    memset(key.value, 0xee, 16);
    // Parsing stops where the text ends. "01020304 0506" fills only the first six bytes, and bytes
    // 6 to 15 keep their 0xee, so an empty text changes nothing at all.
    entity_key_fromstr(&key, "01020304 0506");
    EXPECT_EQ(text_of(key), "01020304 0506eeee eeeeeeee eeeeeeee");
    entity_key_fromstr(&key, "");
    EXPECT_EQ(text_of(key), "01020304 0506eeee eeeeeeee eeeeeeee");
}

TEST(EntityKeyRegistry, ParticipantAndWriterKeysWithOneBucketStayApart) {
    DDS_EntityKey_t participant{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 0}};
    DDS_EntityKey_t writer = participant;
    writer.value[15] = 0x02;
    DDS_EntityKey_t halves_equal{{1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8}};
    // A key whose two 8-byte halves are equal is expected to hash to 0. The map below then depends
    // on EntityKeyEqual, not on the hash, to keep colliding keys apart.
    EXPECT_EQ(EntityKeyHash()(halves_equal), 0u);

    std::unordered_map<DDS_EntityKey_t, int, EntityKeyHash, EntityKeyEqual> registry;
    registry[participant] = 1;
    registry[writer] = 2;
    registry[halves_equal] = 3;
    EXPECT_EQ(registry.at(participant), 1);
    EXPECT_EQ(registry.at(writer), 2);
    EXPECT_EQ(registry.at(halves_equal), 3);
    EXPECT_TRUE(same_participant_prefix(&participant, &writer));
    // The writer differs from the participant only in byte 15. The owner key is therefore expected
    // to equal the participant key, whose last four bytes are zero.
    DDS_EntityKey_t owner = participant_key_of(&writer);
    EXPECT_TRUE(EntityKeyEqual()(owner, participant));
}

TEST(EntityInfoBase, ConstructorsAndStatusMessage) {
    // Only the first byte is 9; the other fifteen are zero-initialized.
    DDS_EntityKey_t key{{9}};
    EntityInfo none;
    EntityInfo keyed(&key);
    EntityInfo alive(&key, true);
    EXPECT_EQ(none.get_entity_key()->value[0], 0);
    EXPECT_FALSE(keyed.is_alive());
    EXPECT_TRUE(alive.is_alive());
    EXPECT_EQ(keyed.get_entity_key()->value[0], 9);
    EXPECT_NE(keyed.get_entity_key(), &key) << "the record keeps its own copy";
    alive.set_status_message("bad");
    // Setting an empty message after "bad" must leave the record reading empty again, not keep the
    // old text.
    alive.set_status_message("");
    EXPECT_EQ(alive.get_status_message(), "");
}

}  // namespace
