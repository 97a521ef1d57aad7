// The participant, writer and reader records: what each of their three updates keeps, the
// display name and the host address or label.
#include <gtest/gtest.h>

#include <cstring>

#include "data_reader_info.h"
#include "data_writer_info.h"
#include "domain_participant_info.h"

namespace {

const DDS_EntityKey_t KEY{{10, 0, 0, 7, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 0}};

// The text is copied without its terminator, and size is set on its own. A test can therefore
// claim fewer bytes than the text (0 to hide it) or exactly its length; bytes past the text stay
// zero from the value-initialization.
dds_ParticipantBuiltinTopicData participant_sample(const char *user_data, uint32_t length) {
    dds_ParticipantBuiltinTopicData sample{};
    memcpy(sample.user_data.value, user_data, strlen(user_data));
    sample.user_data.size = length;
    return sample;
}

// One participant-name case: the user data text, the entity name, the suffix set on the record,
// and the name expected after the update.
struct NameCase {
    const char *user_data;
    const char *entity_name;
    uint32_t suffix;
    const char *name;
};

TEST(ParticipantName, IsComposedFromTheUserDataOrTheEntityNameAndTheSuffix) {
    // The expected names show the rules. The namespace comes before the name with nothing between
    // ("/vodazada" then "monitor"). A nonzero suffix follows after ": ", and a repeated key keeps
    // its last value ("b" then "c"). Empty items are skipped, and name or namespace from the user
    // data win over the entity name. The entity name is used only when the user data has neither.
    const NameCase cases[] = {
        {"name=monitor;namespace=/vodazada;", "", 0, "Participant (/vodazadamonitor)"},
        {"name=monitor;namespace=/vodazada;", "", 4711, "Participant (/vodazadamonitor): 4711"},
        {"name=;namespace=x", "", 0, "Participant (x)"},
        {"namespace=a;namespace=b;name=c", "", 0, "Participant (bc)"},
        {";;name=lone;;", "", 0, "Participant (lone)"},
        {"foo=1", "", 0, "Participant"},
        {"foo=1", "", 9, "Participant: 9"},
        {"name=user", "talker", 0, "Participant (user)"},
        {"namespace=/ns", "talker", 0, "Participant (/ns)"},
        {"", "talker", 0, "Participant (talker)"},
        {"foo=1", "talker", 9, "Participant (talker): 9"},
    };
    for (const NameCase &c : cases) {
        // A fresh record for every case keeps one case's name or suffix from carrying into the
        // next.
        DomainParticipantInfo record(&KEY, true);
        record.name_suffix = c.suffix;
        dds_ParticipantBuiltinTopicData sample = participant_sample(c.user_data, strlen(c.user_data));
        strcpy(sample.entity_name, c.entity_name);
        record.update(&sample);
        EXPECT_EQ(record.name, c.name) << c.user_data << " / " << c.entity_name;
    }
}

TEST(ParticipantName, SplittingLeavesTheStoredValueReadingAsItsFirstPiece) {
    DomainParticipantInfo record(&KEY, true);
    dds_ParticipantBuiltinTopicData sample = participant_sample("name=a;namespace=b;", 19);
    record.update(&sample);
    // The stored copy of the user data is expected to read as its first item when taken as a C
    // string, while its size stays 19. The split therefore writes terminators into the stored
    // bytes rather than shortening them.
    EXPECT_STREQ(reinterpret_cast<char *>(record.qos.user_data.value), "name=a");
    EXPECT_EQ(record.qos.user_data.size, 19u);
}

TEST(ParticipantRecord, TheRosEnclaveComesFromTheUserDataOfDiscoveryOrDescription) {
    DomainParticipantInfo record(&KEY, true);
    dds_ParticipantBuiltinTopicData sample = participant_sample("enclave=/;", 10);
    strcpy(sample.entity_name, "talker");
    // Here the user data has an enclave item but no name or namespace, so the name falls back to
    // the entity name "talker".
    record.update(&sample);
    EXPECT_EQ(record.ros_enclave, "/");
    EXPECT_EQ(record.name, "Participant (talker)");
    EXPECT_STREQ(reinterpret_cast<char *>(record.qos.user_data.value), "enclave=/");

    DDSMonitoring_DomainParticipantDescription desc{};
    memcpy(desc.qos.user_data.value, "name=n;enclave=/secure;", 23);
    desc.qos.user_data.size = 23;
    // A description is read from its qos user data just as discovery is. It replaces both the
    // enclave and the name that discovery gave.
    record.update(&desc);
    EXPECT_EQ(record.ros_enclave, "/secure");
    EXPECT_EQ(record.name, "Participant (n)");

    sample = participant_sample("name=plain;", 11);
    record.update(&sample);
    EXPECT_EQ(record.ros_enclave, "") << "user data without the item clears it";
}

TEST(ParticipantName, ZeroLengthOrUnterminatedUserData) {
    DomainParticipantInfo empty(&KEY, true);
    dds_ParticipantBuiltinTopicData sample = participant_sample("name=hidden", 0);
    // The size of 0 hides "name=hidden", so no name item is found and only the kind remains.
    empty.update(&sample);
    EXPECT_EQ(empty.name, "Participant");

    DomainParticipantInfo full(&KEY, true);
    dds_ParticipantBuiltinTopicData unterminated{};
    memcpy(unterminated.user_data.value, "name=", 5);
    memset(unterminated.user_data.value + 5, 'x', 251);
    unterminated.user_data.size = 256;
    // All 256 bytes are name data with no terminator. The name takes exactly the 251 characters
    // after "name=", so the size bounds the read.
    full.update(&unterminated);
    EXPECT_EQ(full.name, "Participant (" + std::string(251, 'x') + ")");

    DomainParticipantInfo entity_named(&KEY, true);
    dds_ParticipantBuiltinTopicData unterminated_name = participant_sample("", 0);
    // The entity name fills its whole array with no terminator. The expected name holds all 256
    // characters, so the array length bounds the read.
    memset(unterminated_name.entity_name, 'e', sizeof unterminated_name.entity_name);
    entity_named.update(&unterminated_name);
    EXPECT_EQ(entity_named.name, "Participant (" + std::string(256, 'e') + ")");
}

TEST(ParticipantRecord, HostAddressComesFromTheFirstFourKeyBytes) {
    DDS_EntityKey_t key = KEY;
    DomainParticipantInfo record(&key, true);
    dds_ParticipantBuiltinTopicData sample = participant_sample("", 0);
    record.update(&sample);
    EXPECT_STREQ(record.host_address, "10.0.0.7");
    key.value[0] = 192, key.value[1] = 168, key.value[2] = 1, key.value[3] = 255;
    DomainParticipantInfo other(&key, true);
    other.update(&sample);
    EXPECT_STREQ(other.host_address, "192.168.1.255");
}

TEST(ParticipantRecord, AHostLabelTakesThePlaceOfTheKeyBytes) {
    DomainParticipantInfo record(&KEY, true);
    dds_ParticipantBuiltinTopicData sample = participant_sample("", 0);
    // A non-empty host label is expected to be shown in place of the dotted key bytes.
    strcpy(sample.host_label, "fd00:1234::abcd:ef01:2345:6789");
    record.update(&sample);
    EXPECT_STREQ(record.host_address, "fd00:1234::abcd:ef01:2345:6789");

    DomainParticipantInfo unterminated(&KEY, true);
    memset(sample.host_label, 'h', sizeof sample.host_label);
    unterminated.update(&sample);
    // A label with no terminator is cut to the capacity of host_address less one byte, which is
    // left for the terminator.
    EXPECT_EQ(std::string(unterminated.host_address), std::string(sizeof unterminated.host_address - 1, 'h'));
}

TEST(ParticipantRecord, DiscoveryAfterDescriptionKeepsOnlyUserDataAndTheSuffix) {
    DomainParticipantInfo record(&KEY, true);
    DDSMonitoring_DomainParticipantDescription desc{};
    memcpy(desc.qos.user_data.value, "name=d", 6);
    desc.qos.user_data.size = 6;
    desc.qos.entity_factory.autoenable_created_entities = 1;
    desc.name_suffix = 12;
    // The description gives suffix 12 and the autoenable flag but no host, so host_address stays
    // empty.
    record.update(&desc);
    EXPECT_EQ(record.name, "Participant (d): 12");
    EXPECT_STREQ(record.host_address, "") << "a description does not set the host";
    EXPECT_EQ(record.qos.entity_factory.autoenable_created_entities, 1);

    dds_ParticipantBuiltinTopicData sample = participant_sample("name=n", 6);
    // The name is rebuilt from the new user data with the suffix 12 kept. The entity factory
    // setting is taken from the sample, whose value is 0. has_description stays set.
    record.update(&sample);
    EXPECT_EQ(record.name, "Participant (n): 12");
    EXPECT_EQ(record.qos.entity_factory.autoenable_created_entities, 0);
    EXPECT_TRUE(record.has_description);
}

TEST(EndpointRecords, ToStringNamesTheKindAndKey) {
    DDS_EntityKey_t key;
    for (int i = 0; i < 16; ++i) key.value[i] = static_cast<uint8_t>(i + 1);
    // to_string is expected to give the kind name followed by the key text in parentheses, for all
    // three record kinds.
    EXPECT_EQ(DataWriterInfo(&key, true).to_string(), "DataWriter(01020304 05060708 090a0b0c 0d0e0f10)");
    EXPECT_EQ(DataReaderInfo(&key, true).to_string(), "DataReader(01020304 05060708 090a0b0c 0d0e0f10)");
    EXPECT_EQ(DomainParticipantInfo(&key, true).to_string(),
              "DomainParticipant(01020304 05060708 090a0b0c 0d0e0f10)");
}

TEST(EndpointRecords, DiscoveryAfterDescriptionReplacesTheQosButKeepsTheTypeInformation) {
    DataWriterInfo writer(&KEY, true);
    char topic[] = "t";
    char type[] = "T";
    char meta[] = "struct T {};";
    DDSMonitoring_DataWriterDescription desc{};
    desc.topic_name = topic;
    desc.type_name = type;
    desc.metastring = meta;
    desc.typehash[3] = 7;
    desc.qos.history.depth = 10;
    desc.qos.representation = dds_DataRepresentationIdSeq_create(1);
    dds_DataRepresentationIdSeq_append(desc.qos.representation, dds_XCDR2_DATA_REPRESENTATION);
    writer.update(&desc);
    dds_DataRepresentationIdSeq_delete(desc.qos.representation);  // the sample goes back
    // The test expects the record's representation list to stay readable after the description's
    // own list is deleted.
    ASSERT_NE(writer.qos.representation, nullptr);
    EXPECT_EQ(dds_DataRepresentationIdSeq_get(writer.qos.representation, 0), dds_XCDR2_DATA_REPRESENTATION);

    dds_PublicationBuiltinTopicData sample{};
    strcpy(sample.topic_name, "t2");
    strcpy(sample.type_name, "T2");
    sample.lifespan.duration = {4, 0};
    // The discovery sample replaces the whole qos. That is why the history depth drops to the
    // sample's 0, the lifespan becomes 4 s and the representation list becomes null. The type hash
    // and metastring that only a description brings are kept.
    writer.update(&sample);
    EXPECT_STREQ(writer.topic_name, "t2");
    EXPECT_EQ(writer.qos.history.depth, 0);
    EXPECT_EQ(writer.qos.lifespan.duration.sec, 4);
    EXPECT_EQ(writer.qos.representation, nullptr);
    EXPECT_TRUE(writer.has_description);
    EXPECT_EQ(writer.typehash[3], 7);
    EXPECT_EQ(writer.metastring, meta);
}

// The expected hash is all lower case, while part of the user data below is written in upper case.
const char ROS_HASH[] = "RIHS01_00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

TEST(EndpointRecords, DiscoveryGivesTheRosTypeHashWhichADescriptionKeeps) {
    DataWriterInfo writer(&KEY, true);
    dds_PublicationBuiltinTopicData sample{};
    const char user_data[] = "other=1;typehash=RIHS01_00112233445566778899AABBCCDDEEFF00112233445566778899aabbccddeeff;";
    memcpy(sample.user_data.value, user_data, sizeof user_data - 1);
    sample.user_data.size = sizeof user_data - 1;
    writer.update(&sample);
    EXPECT_EQ(writer.discovered.ros_type_hash, ROS_HASH);
    // Unlike a participant's user data, the stored text of an endpoint is expected to read in
    // full, with no terminators written into it.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(writer.qos.user_data.value)), user_data)
        << "an endpoint's user data is kept whole";

    char topic[] = "t";
    char type[] = "T";
    DDSMonitoring_DataWriterDescription desc{};
    desc.topic_name = topic;
    desc.type_name = type;
    // This description has no user data of its own, and the ROS type hash found by discovery stays
    // as it was.
    writer.update(&desc);
    EXPECT_EQ(writer.discovered.ros_type_hash, ROS_HASH);

    DataReaderInfo reader(&KEY, true);
    dds_SubscriptionBuiltinTopicData malformed{};
    // The hash after "RIHS01_" is far shorter than ROS_HASH, and the record is expected to hold no
    // ROS type hash at all.
    memcpy(malformed.user_data.value, "typehash=RIHS01_abc;", 20);
    malformed.user_data.size = 20;
    reader.update(&malformed);
    EXPECT_EQ(reader.discovered.ros_type_hash, "");
}

TEST(EndpointRecords, DescriptionsKeepAnEarlierMetastringAndAlwaysTakeTheHash) {
    DataReaderInfo reader(&KEY, true);
    char topic[] = "t";
    char type[] = "T";
    char meta[] = "struct T {};";
    DDSMonitoring_DataReaderDescription desc{};
    desc.topic_name = topic;
    desc.type_name = type;
    desc.metastring = meta;
    desc.typehash[0] = 1;
    reader.update(&desc);
    // A null metastring in a later description is expected to keep the earlier one.
    desc.metastring = nullptr;
    desc.typehash[0] = 0;
    reader.update(&desc);
    EXPECT_EQ(reader.metastring, meta);
    EXPECT_EQ(reader.typehash[0], 0) << "an all-zero hash clears the earlier one";
}

TEST(EndpointRecords, NamesAreAlwaysTerminated) {
    DataReaderInfo reader(&KEY, true);
    dds_SubscriptionBuiltinTopicData sample{};
    memset(sample.topic_name, 'a', 255);
    // The topic name has 255 characters and a zero terminator left by the value-initialization.
    memset(sample.type_name, 'b', sizeof sample.type_name);  // no terminator at all
    sample.time_based_filter.minimum_separation = {1, 2};
    sample.type_consistency.force_type_validation = 1;
    reader.update(&sample);
    EXPECT_EQ(std::string(reader.topic_name), std::string(255, 'a'));
    // Both names come back as 255 characters, so a full array with no terminator is cut by one
    // byte to make room for a terminator. The filter and type-consistency fields are checked to be
    // copied as well.
    EXPECT_EQ(std::string(reader.type_name), std::string(255, 'b'));
    EXPECT_EQ(reader.qos.time_based_filter.minimum_separation.nanosec, 2u);
    EXPECT_EQ(reader.qos.type_consistency.force_type_validation, 1);
}

}  // namespace

// The retention sweep reads when a record stopped being alive: noted when it turns not alive
// (or is created so), kept while it stays so, cleared when it comes back.
TEST(EntityInfoAlive, NotesWhenItStoppedBeingAlive) {
    DDS_EntityKey_t key{};
    // The time is taken before any record exists, so every noted time must be at or after it.
    EntityInfo::Clock::time_point before = EntityInfo::Clock::now();
    EntityInfo created_gone(&key, false);
    EXPECT_GE(created_gone.not_alive_since(), before);

    EntityInfo record(&key, true);
    // A record created alive reports the default time point, which is how "still alive" reads.
    EXPECT_EQ(record.not_alive_since(), EntityInfo::Clock::time_point());
    record.set_alive(false);
    EntityInfo::Clock::time_point gone = record.not_alive_since();
    EXPECT_GE(gone, before);
    record.set_alive(false);
    EXPECT_EQ(record.not_alive_since(), gone) << "a second disposal keeps the first time";
    record.set_alive(true);
    EXPECT_EQ(record.not_alive_since(), EntityInfo::Clock::time_point());
}
