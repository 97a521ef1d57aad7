// The snapshot document from a running monitor on the in-process transport: one writer's JSON
// checked field by field against its record, what is absent before a description or statistics
// arrived, the findings per endpoint and in the summary, partitions, bytes that are not UTF-8,
// and the written file.
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "../monitor/monitor_fixture.h"
#include "snapshot_document.h"
#include "snapshot_output.h"
#include "snapshot_text.h"

using namespace monitor_test;
using json = nlohmann::ordered_json;

namespace {

using snapshot_test::NOON;

// Adds, to the monitor fixture, the rendered snapshot as text or parsed JSON, the findings check,
// and a lookup of one endpoint's JSON by its key.
class SnapshotTest : public MonitorTest {
protected:
    // The snapshot's text, written through a sink that keeps it.
    std::string text() { return snapshot_test::snapshot_text(*monitor()); }
    // A document that is not valid JSON makes parse throw, which fails the test.
    json document() { return json::parse(text()); }
    bool has_findings() {
        // Taken as the stream calls below take it, so the check reads the monitor's records while
        // nothing changes them.
        std::lock_guard<std::mutex> lock(monitor()->lock);
        return snapshot_has_findings(*monitor());
    }
    // The JSON of the writer or reader with this key, wherever it sits in the hosts.
    static json endpoint(const json &document, const DDS_EntityKey_t &key, const char *list) {
        // Walks every host and every participant; list picks "writers" or "readers", and the first
        // entity whose key text equals the key's is returned.
        for (const json &host : document.at("hosts"))
            for (const json &participant : host.at("participants"))
                for (const json &entity : participant.at(list))
                    if (entity.at("key") == entity_key_text(key)) return entity;
        // A JSON null, so callers check is_null before reaching into it.
        return nullptr;
    }
};

// A writer with both a description and statistics, so every field of its JSON can be compared
// against the monitor's own record.
TEST_F(SnapshotTest, OneDescribedWriterIsWrittenFieldByFieldFromItsRecord) {
    DDS_EntityKey_t participant_key = make_key(0x0a);
    DDS_EntityKey_t key = endpoint_key(participant_key, 1, 0x02);
    inject_participant(participant_key, "name=talker;namespace=/demo;");
    char topic[] = "chatter";
    char type[] = "demo::Text";
    char meta[] = "module demo { struct Text { long id; }; };";
    DDSMonitoring_DataWriterDescription desc{};
    desc.topic_name = topic;
    desc.type_name = type;
    desc.metastring = meta;
    // The other bytes stay zero from the value-initialisation, so the hash is expected as "ab"
    // followed by zeros, two hex digits per byte.
    desc.typehash[0] = 0xab;
    desc.qos.reliability.kind = dds_BEST_EFFORT_RELIABILITY_QOS;
    desc.qos.durability.kind = 1;
    // An infinite period is expected as the name DURATION_INFINITE, while the finite lease
    // duration below stays a sec and nanosec object.
    desc.qos.deadline.period = {dds_DURATION_INFINITE_SEC, dds_DURATION_INFINITE_NSEC};
    desc.qos.liveliness.lease_duration = {2, 500};
    desc.qos.history = {0, 8};
    desc.qos.resource_limits.max_samples = dds_LENGTH_UNLIMITED;
    // The integer flag is expected as JSON true.
    desc.qos.writer_data_lifecycle.autodispose_unregistered_instances = 1;
    inject_writer_description(key, desc);
    flush();  // statistics reach only a known record
    DDSMonitoring_SimpleDataWriterEntityStatistics stat{};
    // Each statistic is a value and its change, expected as an object with both.
    stat.sent_sample_count = {42, 2};
    stat.publication_matched_status.current_count = {1, 0};
    inject_writer_statistics(key, stat);
    // The second flush applies the statistics before the snapshot is taken.
    flush();

    json snapshot = document();
    json entity = endpoint(snapshot, key, "writers");
    ASSERT_FALSE(entity.is_null());
    // Expected values come from the stored record where it has one, so the document is checked
    // against what the monitor keeps, not only against the injected values.
    const DataWriterInfo &record = *writer(key);
    const struct {
        const char *pointer;
        json expected;
    } fields[] = {
        {"/key", entity_key_text(*record.get_entity_key())},
        {"/topic", record.topic_name},
        {"/type", record.type_name},
        {"/alive", true},
        {"/incompatible_qos", record.incompatible_qos},
        {"/inconsistent_topic", record.inconsistent_topic},
        {"/qos_from", "description"},
        {"/qos/reliability/kind", "BEST_EFFORT"},
        {"/qos/durability/kind", "TRANSIENT_LOCAL"},
        {"/qos/deadline/period", "DURATION_INFINITE"},
        {"/qos/liveliness/lease_duration", {{"sec", 2}, {"nanosec", 500}}},
        {"/qos/history", {{"kind", "KEEP_LAST"}, {"depth", 8}}},
        {"/qos/resource_limits/max_samples", "LENGTH_UNLIMITED"},
        {"/qos/writer_data_lifecycle/autodispose_unregistered_instances", true},
        {"/type_hash", "ab000000000000000000000000000000"},
        {"/metastring", record.metastring},
        {"/statistics/sent_sample_count", {{"value", 42}, {"change", 2}}},
        {"/statistics/publication_matched/current_count", {{"value", 1}, {"change", 0}}},
        {"/findings", json::array()},
    };
    // at() with a JSON pointer throws for a missing path; the pointer is printed on any mismatch.
    for (const auto &field : fields)
        EXPECT_EQ(entity.at(json::json_pointer(field.pointer)), field.expected) << field.pointer;

    // The format version comes from the library's constant here; another test below expects it to
    // be 2.
    EXPECT_EQ(snapshot.at("version"), SNAPSHOT_FORMAT_VERSION);
    EXPECT_EQ(snapshot.at("domain_id"), 7);
    EXPECT_EQ(snapshot.at("time"), "2026-12-13T12:00:00Z");
    const json &host = snapshot.at("hosts").at(0);
    EXPECT_EQ(host.at("address"), "10.10.10.10");
    EXPECT_EQ(host.at("participants").at(0).at("name"), participant(participant_key)->name);
    // One well-formed writer with no peer gives no findings.
    EXPECT_FALSE(has_findings());
}

// A reader known only from discovery has no description and no statistics; those fields must be
// absent, not written as zero values.
TEST_F(SnapshotTest, WhatDiscoveryAloneGivesLeavesTheRestAbsentNotZero) {
    DDS_EntityKey_t key = reader_key(0x0b, 1);
    inject_reader(key, subscription("t", "T"));
    flush();

    json entity = endpoint(document(), key, "readers");
    ASSERT_FALSE(entity.is_null());
    EXPECT_EQ(entity.at("qos_from"), "discovery");
    EXPECT_EQ(entity.at("qos").at("reliability").at("kind"), "BEST_EFFORT");
    // Absent because discovery carries no value for them.
    for (const char *absent : {"history", "resource_limits", "reader_data_lifecycle"})
        EXPECT_FALSE(entity.at("qos").contains(absent)) << absent;
    for (const char *absent : {"type_hash", "metastring", "statistics"})
        EXPECT_FALSE(entity.contains(absent)) << absent;

    // No participant was injected, yet the reader's participant key still gets an entry, marked
    // undiscovered.
    json participant = document().at("hosts").at(0).at("participants").at(0);
    EXPECT_EQ(participant.at("key"), entity_key_text(make_key(0x0b)));
    EXPECT_EQ(participant.at("discovered"), false) << "an endpoint whose participant discovery has not reported";
}

// A writer and reader on one topic whose reliability and durability clash, and a separate pair on
// another topic whose types clash, so the two kinds of finding stay apart.
TEST_F(SnapshotTest, FindingsNameEachRuleAndTheOtherEndpointAndTheSummaryListsEachOnce) {
    DDS_EntityKey_t w = writer_key(1, 1);
    DDS_EntityKey_t r = reader_key(2, 1);
    dds_PublicationBuiltinTopicData offer = publication("clash", "T");
    offer.reliability.kind = dds_BEST_EFFORT_RELIABILITY_QOS;
    dds_SubscriptionBuiltinTopicData request = subscription("clash", "T");
    // The reader asks for more than the best-effort writer offers, in reliability and durability
    // both, giving two rules for the one pair.
    request.reliability.kind = dds_RELIABLE_RELIABILITY_QOS;
    request.durability.kind = 1;
    inject_writer(w, offer);
    inject_reader(r, request);
    // Keys of participants 3 and 4 keep this pair's finding out of the first pair's lists.
    inject_type_clash(writer_key(3, 1), reader_key(4, 1), "typed", "U");
    flush();

    json snapshot = document();
    // Each endpoint's findings name the rule and the endpoint on the other side, in this order.
    json rules_against_reader = json::array({{{"rule", "Reliability"}, {"other", entity_key_text(r)}},
                                             {{"rule", "Durability"}, {"other", entity_key_text(r)}}});
    json rules_against_writer = json::array({{{"rule", "Reliability"}, {"other", entity_key_text(w)}},
                                             {{"rule", "Durability"}, {"other", entity_key_text(w)}}});
    EXPECT_EQ(endpoint(snapshot, w, "writers").at("incompatible_qos"), true);
    EXPECT_EQ(endpoint(snapshot, reader_key(4, 1), "readers").at("inconsistent_topic"), true);
    EXPECT_EQ(endpoint(snapshot, w, "writers").at("findings"), rules_against_reader);
    EXPECT_EQ(endpoint(snapshot, r, "readers").at("findings"), rules_against_writer);
    EXPECT_EQ(endpoint(snapshot, reader_key(4, 1), "readers").at("findings"),
              json::array({{{"rule", "TypeConsistency"}, {"other", entity_key_text(writer_key(3, 1))}}}));

    // The summary lists the pair once with both rules, and the clashing topic once with both its
    // endpoints.
    json expected_summary = {
        {"incompatible_qos", json::array({{{"writer", entity_key_text(w)},
                                           {"reader", entity_key_text(r)},
                                           {"topic", "clash"},
                                           {"type", "T"},
                                           {"rules", {"Reliability", "Durability"}}}})},
        {"inconsistent_topics",
         json::array({{{"topic", "typed"},
                       {"type", "U"},
                       {"endpoints", {entity_key_text(writer_key(3, 1)), entity_key_text(reader_key(4, 1))}}}})}};
    json summary = snapshot.at("findings");
    // The matching list is checked in its own test below, so it is left out of this comparison.
    summary.erase("matching");
    EXPECT_EQ(summary, expected_summary);
    EXPECT_TRUE(has_findings());
}

// The topics as DDS matches them: a data representation clash and keyed against keyless are
// errors of their pairs; a topic whose name differs from another only in case is a near miss
// for both; a matching pair counts. The findings say so with their severity.
TEST_F(SnapshotTest, TheTopicsGiveEveryPairsVerdictAndTheFindingsTheirSeverity) {
    // Four writer-reader pairs on four topic names: a representation clash, keyed against keyless,
    // two names differing only in case, and one pair that matches.
    dds_PublicationBuiltinTopicData xcdr = publication("telemetry", "T");
    dds_SubscriptionBuiltinTopicData xcdr2_only = subscription("telemetry", "T");
    xcdr2_only.representation = dds_DataRepresentationIdSeq_create(1);
    dds_DataRepresentationIdSeq_append(xcdr2_only.representation, dds_XCDR2_DATA_REPRESENTATION);
    inject_writer(writer_key(1, 1), xcdr);
    inject_reader(reader_key(2, 1), xcdr2_only);
    // Deleted before the flush; the expectations below rely on the injected reader no longer
    // needing this sequence.
    dds_DataRepresentationIdSeq_delete(xcdr2_only.representation);
    const DDS_EntityKey_t keyless_reader = endpoint_key(make_key(2), 2, 0x04);
    inject_writer(writer_key(1, 2), publication("keyed", "K"));
    inject_reader(keyless_reader, subscription("keyed", "K"));
    inject_writer(writer_key(1, 3), publication("chatter", "demo::Text"));
    // "Chatter" against "chatter" makes two topics of one endpoint each, so each is a near miss
    // for the other.
    inject_reader(reader_key(2, 3), subscription("Chatter", "demo::Text"));
    inject_writer(writer_key(1, 4), publication("fine", "F"));
    inject_reader(reader_key(2, 4), subscription("fine", "F"));
    flush();

    json snapshot;
    SnapshotSeverities found;
    {
        std::string text;
        std::lock_guard<std::mutex> lock(monitor()->lock);
        // The sink appends each piece and returns true to keep the stream going; found receives
        // whether any error or warning was reported.
        ASSERT_TRUE(snapshot_stream(*monitor(), 7, NOON, [&](const std::string &piece) { return text += piece, true; },
                                    nullptr, &found));
        snapshot = json::parse(text);
    }
    EXPECT_EQ(snapshot.at("version"), 2);
    std::map<std::string, json> topics;
    for (const json &topic : snapshot.at("topics")) topics[topic.at("name")] = topic;
    // Five names: telemetry, keyed, chatter, Chatter and fine.
    ASSERT_EQ(topics.size(), 5u);
    const json &telemetry = topics["telemetry"];
    EXPECT_EQ(telemetry.at("pairs"),
              json::parse(R"([{"writer": ")" + entity_key_text(writer_key(1, 1)) + R"(", "reader": ")" +
                          entity_key_text(reader_key(2, 1)) +
                          R"(", "verdict": "will not match", "reasons": ["data representation: writer offers XCDR, )"
                          R"(reader accepts XCDR2 only"]}])"));
    EXPECT_EQ(telemetry.at("matched_pairs"), 0);
    // With no matched pair, both endpoints of the topic are unmatched.
    EXPECT_EQ(telemetry.at("unmatched").size(), 2u);
    EXPECT_EQ(topics["keyed"].at("pairs")[0].at("reasons"),
              json::array({"keyed against keyless: writer keyed, reader keyless"}));
    EXPECT_EQ(topics["fine"].at("matched_pairs"), 1);
    EXPECT_EQ(topics["fine"].at("unmatched"), json::array());
    EXPECT_EQ(topics["chatter"].at("near_misses"),
              json::array({"no reader of 'chatter'; did you mean 'Chatter' (1 reader)?"}));
    EXPECT_EQ(topics["Chatter"].at("near_misses"),
              json::array({"no writer of 'Chatter'; did you mean 'chatter' (1 writer)?"}));

    std::vector<std::string> severities;
    for (const json &finding : snapshot.at("findings").at("matching")) severities.push_back(finding.at("severity"));
    // Eight findings in this order: the two errors, then six warnings.
    EXPECT_EQ(severities, (std::vector<std::string>{"error", "error", "warning", "warning", "warning", "warning",
                                                    "warning", "warning"}));
    EXPECT_TRUE(found.errors);
    EXPECT_TRUE(found.warnings);
}

// Partitions come with discovery, through the injection path as from the network: each writer
// and reader lists its own, the default partition as an empty list, and the names the library
// did not keep are counted.
TEST_F(SnapshotTest, EachEndpointListsItsPartitions) {
    // Two names for the writer, more than the library keeps for one reader, and none for a third
    // reader, which stands for the default partition.
    dds_EndpointMatchInfo *two = dds_EndpointMatchInfo_create();
    dds_EndpointMatchInfo_add_partition(two, "a");
    dds_EndpointMatchInfo_add_partition(two, "b*");
    dds_EndpointMatchInfo *many = dds_EndpointMatchInfo_create();
    for (int i = 0; i < dds_PARTITION_NAMES_MAX + 3; ++i)
        dds_EndpointMatchInfo_add_partition(many, ("p" + std::to_string(i)).c_str());
    dds_PublicationBuiltinTopicData in_two = publication("t", "T");
    in_two.match_info = two;
    dds_SubscriptionBuiltinTopicData in_many = subscription("t", "T");
    in_many.match_info = many;
    inject_writer(writer_key(6, 1), in_two);
    inject_reader(reader_key(6, 2), in_many);
    inject_reader(reader_key(6, 3), subscription("t", "T"));
    dds_EndpointMatchInfo_delete(two);
    // Deleted before the flush, as with the representation sequence above.
    dds_EndpointMatchInfo_delete(many);
    flush();

    json snapshot = document();
    json writer = endpoint(snapshot, writer_key(6, 1), "writers");
    EXPECT_EQ(writer.at("partitions"), json::array({"a", "b*"}));
    // The count of omitted names is present only when some were dropped.
    EXPECT_FALSE(writer.contains("partitions_omitted"));
    json crowded = endpoint(snapshot, reader_key(6, 2), "readers");
    EXPECT_EQ(crowded.at("partitions").size(), static_cast<size_t>(dds_PARTITION_NAMES_MAX));
    // The names kept are the first ones added, so p0 leads and the last three are counted as
    // omitted.
    EXPECT_EQ(crowded.at("partitions").at(0), "p0");
    EXPECT_EQ(crowded.at("partitions_omitted"), 3);
    EXPECT_EQ(endpoint(snapshot, reader_key(6, 3), "readers").at("partitions"), json::array());
}

// ROS 2 endpoints of one topic and type whose type hashes differ: both flagged and named in the
// findings, the pair matches as DDS decides it, and the match analysis counts the clash as an
// error. The hashes and a participant's enclave are given only where announced.
TEST_F(SnapshotTest, RosTypeHashesAndEnclavesAreGivenAndAClashIsAFinding) {
    // Two hashes that differ only after the prefix, announced by a writer and a reader of the same
    // topic and type.
    const std::string hash_a = "RIHS01_" + std::string(64, 'a');
    const std::string hash_b = "RIHS01_" + std::string(64, 'b');
    const DDS_EntityKey_t ros_participant = make_key(0x0d), plain_participant = make_key(0x0e);
    const DDS_EntityKey_t w = endpoint_key(ros_participant, 1, 0x03), r = endpoint_key(plain_participant, 1, 0x04);
    const DDS_EntityKey_t plain_reader = endpoint_key(plain_participant, 2, 0x04);
    inject_participant(ros_participant, "enclave=/;");
    inject_participant(plain_participant, "name=plain;");
    dds_PublicationBuiltinTopicData talker = publication("rt/chatter", "std_msgs::msg::dds_::String_");
    set_user_data(&talker.user_data, ("typehash=" + hash_a + ";").c_str());
    dds_SubscriptionBuiltinTopicData listener = subscription("rt/chatter", "std_msgs::msg::dds_::String_");
    set_user_data(&listener.user_data, ("typehash=" + hash_b + ";").c_str());
    inject_writer(w, talker);
    inject_reader(r, listener);
    // A third reader announces no hash, so only the two announcing endpoints take part in the
    // clash.
    inject_reader(plain_reader, subscription("rt/chatter", "std_msgs::msg::dds_::String_"));
    flush();

    json snapshot = document();
    EXPECT_EQ(endpoint(snapshot, w, "writers").at("ros_type_hash"), hash_a);
    EXPECT_EQ(endpoint(snapshot, r, "readers").at("ros_type_hash"), hash_b);
    // Present only when announced; no empty string stands for a missing hash.
    EXPECT_FALSE(endpoint(snapshot, plain_reader, "readers").contains("ros_type_hash"));
    std::map<std::string, json> participants;
    for (const json &host : snapshot.at("hosts"))
        for (const json &participant : host.at("participants")) participants[participant.at("key")] = participant;
    EXPECT_EQ(participants[entity_key_text(ros_participant)].at("ros_enclave"), "/");
    // The plain participant's user data has a name but no enclave, so no enclave field is written.
    EXPECT_FALSE(participants[entity_key_text(plain_participant)].contains("ros_enclave"));

    EXPECT_EQ(endpoint(snapshot, r, "readers").at("findings"),
              json::array({{{"rule", "TypeConsistency"}, {"other", entity_key_text(w)}}}));
    EXPECT_EQ(snapshot.at("findings").at("inconsistent_topics"),
              json::array({{{"topic", "rt/chatter"},
                            {"type", "std_msgs::msg::dds_::String_"},
                            {"endpoints", {entity_key_text(w), entity_key_text(r)}}}}));
    // The clash does not change the DDS verdict: the topic and type names are equal, so the pair
    // still matches.
    EXPECT_EQ(snapshot.at("topics").at(0).at("pairs").at(0).at("verdict"), "matches");
    // The clash is the first entry of the matching list, as an error naming both hashes and both
    // endpoints.
    EXPECT_EQ(snapshot.at("findings").at("matching").at(0),
              json({{"severity", "error"},
                    {"message", "writer " + entity_key_text(w) + " and reader " + entity_key_text(r) +
                                    " of 'rt/chatter' announce different ROS 2 type hashes: writer " + hash_a +
                                    ", reader " + hash_b},
                    {"endpoints", {entity_key_text(w), entity_key_text(r)}}}));
    EXPECT_TRUE(has_findings());
}

TEST_F(SnapshotTest, BytesThatAreNotUtf8AreReplacedInTheText) {
    // Two bytes that are not UTF-8 inside the topic name.
    dds_PublicationBuiltinTopicData sample = publication("bad\xff\xfe", "T");
    inject_writer(writer_key(5, 1), sample);
    flush();
    std::string snapshot = text();
    // Each invalid byte becomes U+FFFD (EF BF BD), so two bytes give two replacement characters,
    // and the text still parses as JSON.
    EXPECT_NE(snapshot.find("\"bad\xef\xbf\xbd\xef\xbf\xbd\""), std::string::npos) << snapshot;
    EXPECT_EQ(json::parse(snapshot).at("domain_id"), 7);
}

// Writing replaces a longer old file, a write to a read end reports the descriptor error, and
// opening a path in a missing folder reports the open error, each as "Cannot write the snapshot to
// <name>: <system message>".
TEST(SnapshotOutput, WritesTheFileOrADescriptorOrSaysWhyNot) {
    test_support::TempDir dir;
    std::string error;
    std::string file = dir.write("domain.json", "an older, longer snapshot\n");
    int fd = snapshot_open(file, &error);
    ASSERT_GE(fd, 0) << error;
    SnapshotSink sink = snapshot_sink(fd, file, &error);
    ASSERT_TRUE(sink("{") && sink("}\n")) << error;
    ASSERT_TRUE(snapshot_close(fd, file, &error)) << error;
    // Exactly the two pieces remain, so opening the file truncated the longer old content.
    EXPECT_EQ(test_support::read_file(file), "{}\n");

    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    // A pipe's read end refuses writes, giving EBADF's message under the name passed in.
    EXPECT_FALSE(snapshot_write(pipe_ends[0], "standard output", "[1]\n", &error)) << "a read end";
    EXPECT_EQ(error, "Cannot write the snapshot to standard output: Bad file descriptor");
    close(pipe_ends[0]);
    close(pipe_ends[1]);

    std::string missing = dir.path() + "/no/such/folder/domain.json";
    // The open fails before any file is made, returning -1.
    EXPECT_EQ(snapshot_open(missing, &error), -1);
    EXPECT_EQ(error, "Cannot write the snapshot to " + missing + ": No such file or directory");
}

// ROS 2 names beside the DDS names of topics, writers and readers, and a participant's nodes
// with what each offers.
TEST_F(SnapshotTest, RosNamesAndNodesStandBesideTheDdsNames) {
    // One participant with a ROS topic writer, a plain DDS reader and a service request reader,
    // and a node list naming the talker node in namespace "/".
    DDS_EntityKey_t participant_key = make_key(0x0b);
    DDS_EntityKey_t chatter = endpoint_key(participant_key, 1, 0x03), plain = endpoint_key(participant_key, 2, 0x07);
    DDS_EntityKey_t request = endpoint_key(participant_key, 3, 0x04);
    inject_participant(participant_key, "enclave=/;");
    inject_writer(chatter, publication("rt/chatter", "std_msgs::msg::dds_::String_"));
    inject_reader(plain, subscription("plain", "demo::Plain"));
    inject_reader(request, subscription("rq/add_two_intsRequest", "example_interfaces::srv::dds_::AddTwoInts_Request_"));
    // The request reader and the chatter writer are listed in the node's reader and writer Gids.
    inject_node_list(participant_key, {{"/", "talker", {gid_of(request)}, {gid_of(chatter)}}});
    flush();
    json doc = document();
    json writer = endpoint(doc, chatter, "writers");
    EXPECT_EQ(writer.at("topic"), "rt/chatter");
    // The DDS names map to ROS names: "rt/chatter" to "/chatter", and
    // "std_msgs::msg::dds_::String_" to "std_msgs/msg/String".
    EXPECT_EQ(writer.at("ros_name"), (json{{"topic", "/chatter"}, {"type", "std_msgs/msg/String"}}));
    // Namespace "/" and name "talker" give "/talker".
    EXPECT_EQ(writer.at("ros_node"), "/talker");
    json reader = endpoint(doc, plain, "readers");
    // A topic without a ROS prefix gets neither a ROS name nor a node.
    EXPECT_FALSE(reader.contains("ros_name"));
    EXPECT_FALSE(reader.contains("ros_node"));
    json topics = doc.at("topics");
    auto topic_named = [&](const std::string &name) {
        for (const json &topic : topics)
            if (topic.at("name") == name) return topic;
        // A JSON null for a name not found, so at() on it throws and fails the test.
        return json(nullptr);
    };
    EXPECT_EQ(topic_named("rt/chatter").at("ros_name"), "/chatter");
    EXPECT_FALSE(topic_named("plain").contains("ros_name"));
    json participant = doc.at("hosts").at(0).at("participants").at(0);
    // The participant's user data gives no name, so the expected name is taken from its node.
    EXPECT_EQ(participant.at("name"), "Participant (/talker)");
    // The writer appears as a publisher, and the "rq/...Request" reader as the service
    // "/add_two_ints"; subscribers and clients stay empty.
    EXPECT_EQ(participant.at("ros_nodes"),
              json::parse(R"([{"name": "/talker", "writers": [")" + entity_key_text(chatter) + R"("], "readers": [")" +
                          entity_key_text(request) +
                          R"("], "publishers": [{"name": "/chatter", "type": "std_msgs/msg/String"}], "subscribers": [],
                           "services": [{"name": "/add_two_ints", "type": "example_interfaces/srv/AddTwoInts"}],
                           "clients": []}])"));
}

// With nothing injected, the document still has empty lists; a sink that refuses its first piece
// stops the stream.
TEST_F(SnapshotTest, AnEmptyDomainAndAStoppedSinkGiveAValidDocumentAndFalse) {
    json empty = document();
    EXPECT_EQ(empty.at("hosts"), json::array());
    EXPECT_EQ(empty.at("findings").at("incompatible_qos"), json::array());

    inject_participant(make_key(0x0c), "name=p;");
    flush();
    std::lock_guard<std::mutex> lock(monitor()->lock);
    int calls = 0;
    // The first call returns false, since calls is then 1, so the stream returns false and sends
    // nothing more.
    EXPECT_FALSE(snapshot_stream(*monitor(), 7, NOON, [&](const std::string &) { return ++calls > 1; }));
    EXPECT_EQ(calls, 1) << "no piece after the sink failed";
}

}  // namespace
