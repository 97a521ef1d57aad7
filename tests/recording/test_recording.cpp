// Record and replay through the real library on its in-process transport: samples of the ten
// readers recorded from one monitor and replayed into a fresh one give the same snapshot; the
// recorder counts what a slow disk makes it drop; a recording cut short replays what it holds; a
// damaged one is refused with the problem named, or its damaged rows are skipped and counted.
#include <sqlite3.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../monitor/monitor_fixture.h"
#include "node_list_bytes.h"
#include "participants_recording.h"
#include "orrery_config.h"
#include "recorder.h"
#include "recording_file.h"
#include "replay_moment.h"
#include "replayer.h"
#include "sample_tap.h"
#include "../snapshot/snapshot_text.h"

using namespace monitor_test;
using test_support::TempDir;

namespace {

class RecordingTest : public MonitorTest {
protected:
    std::string snapshot_text() { return snapshot_test::snapshot_text(*monitor()); }

    std::unique_ptr<Recorder> start_recording(const RecorderSettings &settings = {}) {
        std::string error;
        auto recorder = Recorder::create(path, {{"domain_id", "7"}}, settings, &error);
        EXPECT_NE(recorder, nullptr) << error;
        if (recorder != nullptr) sample_tap_set(&Recorder::tap, recorder.get());
        return recorder;
    }

    static void stop_recording(std::unique_ptr<Recorder> *recorder) {
        sample_tap_set(nullptr, nullptr);
        recorder->reset();
    }

    // A fresh monitor, then the recording replayed into it as fast as possible.
    ReplayOutcome replay_into_fresh_monitor() {
        TearDown();
        start("info");
        std::string error;
        auto file = RecordingFile::open(path, &error);
        EXPECT_NE(file, nullptr) << error;
        if (file == nullptr) return {};
        ReplayPace pace(0);
        return replay_recording(*file, &pace, -1);
    }

    // One of each of the nine kinds, with texts, representations and a sample without data.
    void inject_a_domain() {
        DDS_EntityKey_t talker = make_key(0x0a), listener = make_key(0x0b), gone = make_key(0x0c);
        inject_participant(talker, "name=talker;namespace=/demo;");
        inject_participant(listener, "name=listener;namespace=/demo;");
        inject_participant(gone, "name=gone;");
        inject_participant_description(talker, 4242, "name=talker;namespace=/demo;");
        DDS_EntityKey_t writer = endpoint_key(talker, 1, 0x02), reader = endpoint_key(listener, 1, 0x07);
        dds_PublicationBuiltinTopicData pub = publication("chatter", "demo::Text");
        pub.reliability.kind = dds_BEST_EFFORT_RELIABILITY_QOS;
        inject_writer(writer, pub);
        inject_reader(reader, subscription("chatter", "demo::Text"));
        flush();
        char topic[] = "chatter", type[] = "demo::Text", meta[] = "module demo { struct Text { long id; }; };";
        dds_DataRepresentationId_t ids[] = {dds_XCDR_DATA_REPRESENTATION, dds_XCDR2_DATA_REPRESENTATION};
        dds_DataRepresentationIdSeq representation{2, 2, ids};
        DDSMonitoring_DataWriterDescription wdesc{};
        wdesc.topic_name = topic;
        wdesc.type_name = type;
        wdesc.metastring = meta;
        wdesc.typehash[0] = 0xab;
        wdesc.qos.reliability.kind = dds_BEST_EFFORT_RELIABILITY_QOS;
        wdesc.qos.representation = &representation;
        inject_writer_description(writer, wdesc);
        DDSMonitoring_DataReaderDescription rdesc{};
        rdesc.topic_name = topic;
        rdesc.type_name = type;  // no metastring: an absent text
        rdesc.typehash[0] = 0xcd;
        rdesc.qos.reliability.kind = dds_RELIABLE_RELIABILITY_QOS;
        inject_reader_description(reader, rdesc);
        flush();
        DDSMonitoring_SimpleDomainParticipantEntityStatistics pstat{};
        pstat.total_memory_bytes = 1 << 20;
        inject_participant_statistics(talker, pstat);
        DDSMonitoring_SimpleDataWriterEntityStatistics wstat{};
        wstat.sent_sample_count = {42, 2};
        inject_writer_statistics(writer, wstat);
        DDSMonitoring_SimpleDataReaderEntityStatistics rstat{};
        rstat.recv_sample_count = {40, 1};
        inject_reader_statistics(reader, rstat);
        dispose_participant(gone);
        flush();
    }

    std::string path = dir.path() + "/recording.db";
};

TEST_F(RecordingTest, ARecordingReplayedIntoAFreshMonitorGivesTheSameSnapshot) {
    auto recorder = start_recording();
    inject_a_domain();
    const std::string recorded = snapshot_text();
    ASSERT_NE(recorded.find("\"statistics\""), std::string::npos);
    ASSERT_NE(recorded.find("module demo"), std::string::npos);
    stop_recording(&recorder);

    ReplayOutcome outcome = replay_into_fresh_monitor();
    EXPECT_TRUE(outcome.complete) << outcome.error;
    EXPECT_EQ(outcome.malformed, 0u);
    EXPECT_EQ(outcome.rejected, 0u);
    EXPECT_GE(outcome.injected, 12u);
    EXPECT_EQ(snapshot_text(), recorded);
}

// What matching depends on (partitions, keyed or keyless, type information) is recorded with
// the discovery samples and comes back from the replay as it was taken.
TEST_F(RecordingTest, PartitionsAndKindsComeBackFromTheReplay) {
    const DDS_EntityKey_t writer_at = writer_key(0x0d, 1), reader_at = reader_key(0x0e, 1);
    dds_EndpointMatchInfo *info = dds_EndpointMatchInfo_create();
    for (const char *name : {"a", "b*", "", "bad\xff"}) dds_EndpointMatchInfo_add_partition(info, name);
    dds_EndpointMatchInfo_set_partitions_omitted(info, 5);
    dds_EndpointMatchInfo_set_key_kind(info, dds_TOPIC_WITH_KEY);
    dds_EndpointMatchInfo_set_type_information(info, dds_TYPE_INFORMATION_ANNOUNCED);
    dds_EndpointMatchInfo *keyless = dds_EndpointMatchInfo_create();
    dds_EndpointMatchInfo_set_key_kind(keyless, dds_TOPIC_NO_KEY);
    dds_EndpointMatchInfo_set_type_information(keyless, dds_TYPE_INFORMATION_ABSENT);
    auto recorder = start_recording();
    dds_PublicationBuiltinTopicData pub = publication("t", "T");
    pub.match_info = info;
    inject_writer(writer_at, pub);
    dds_SubscriptionBuiltinTopicData sub = subscription("t", "T");
    sub.match_info = keyless;
    inject_reader(reader_at, sub);
    flush();
    stop_recording(&recorder);
    dds_EndpointMatchInfo_delete(info);
    dds_EndpointMatchInfo_delete(keyless);

    ReplayOutcome outcome = replay_into_fresh_monitor();
    EXPECT_TRUE(outcome.complete) << outcome.error;
    EXPECT_EQ(outcome.malformed, 0u);
    ASSERT_NE(writer(writer_at), nullptr);
    const MatchFacts &written = writer(writer_at)->discovered.match;
    EXPECT_EQ(written.partitions, (std::vector<std::string>{"a", "b*", "", "bad\xff"}));
    EXPECT_EQ(written.partitions_omitted, 5u);
    EXPECT_EQ(written.key_kind, dds_TOPIC_WITH_KEY);
    EXPECT_EQ(written.type_information, dds_TYPE_INFORMATION_ANNOUNCED);
    ASSERT_NE(reader(reader_at), nullptr);
    const MatchFacts &read = reader(reader_at)->discovered.match;
    EXPECT_TRUE(read.partitions.empty());
    EXPECT_EQ(read.key_kind, dds_TOPIC_NO_KEY);
    EXPECT_EQ(read.type_information, dds_TYPE_INFORMATION_ABSENT);
}

// ROS 2's node lists are recorded as the serialized bytes their reader took: they come back from
// the file byte for byte under their keys, a sample without bytes too, and replay without loss.
TEST_F(RecordingTest, SerializedSamplesComeBackFromTheFileByteForByte) {
    const DDS_EntityKey_t talker = make_key(0x21), quiet = make_key(0x22);
    const std::vector<unsigned char> list = node_list_bytes(talker, {{"/demo", "talker", {}, {}}});
    auto recorder = start_recording();
    dds_SerializedSample sample{static_cast<uint32_t>(list.size()), const_cast<unsigned char *>(list.data())};
    dds_SerializedSample empty{0, nullptr};
    sample_tap_show(dds_ROS_DISCOVERY_INFO_READER, &sample, talker.value);
    sample_tap_show(dds_ROS_DISCOVERY_INFO_READER, &empty, quiet.value);
    stop_recording(&recorder);

    std::string error;
    auto file = RecordingFile::open(path, &error);
    ASSERT_NE(file, nullptr) << error;
    std::vector<std::pair<std::vector<unsigned char>, std::vector<unsigned char>>> walked;  // key, bytes
    uint64_t malformed = 0;
    ASSERT_TRUE(file->walk(
        [&](const RecordedSample &recorded) {
            EXPECT_STREQ(recorded.reader_name, dds_ROS_DISCOVERY_INFO_READER);
            const auto *taken = static_cast<const dds_SerializedSample *>(recorded.data);
            EXPECT_EQ(taken->data == nullptr, taken->length == 0);
            std::vector<unsigned char> bytes;
            if (taken->data != nullptr) bytes.assign(taken->data, taken->data + taken->length);
            walked.push_back({{recorded.key, recorded.key + 16}, bytes});
            return true;
        },
        &malformed, &error))
        << error;
    EXPECT_EQ(malformed, 0u);
    ASSERT_EQ(walked.size(), 2u);
    EXPECT_EQ(walked[0].first, std::vector<unsigned char>(talker.value, talker.value + 16));
    EXPECT_EQ(walked[0].second, list);
    EXPECT_EQ(walked[1].first, std::vector<unsigned char>(quiet.value, quiet.value + 16));
    EXPECT_TRUE(walked[1].second.empty());

    ReplayOutcome outcome = replay_into_fresh_monitor();
    EXPECT_TRUE(outcome.complete) << outcome.error;
    EXPECT_EQ(outcome.injected, 2u);
    EXPECT_EQ(outcome.rejected, 0u);
}

// A recording of format version 1 has no match info: its publication is its layout's bytes (the
// slot now used for the match info held reserved bytes, not necessarily zero) and its
// representation. It still replays, with the default partition, unknown type information and the
// key kind its entity kind tells.
TEST_F(RecordingTest, AVersion1RecordingReplaysWithoutMatchInfo) {
    const DDS_EntityKey_t writer_at = writer_key(0x0f, 1);
    auto recorder = start_recording();
    inject_writer(writer_at, publication("old", "T"));
    flush();
    stop_recording(&recorder);

    dds_PublicationBuiltinTopicData old = publication("old", "T");
    std::vector<unsigned char> bytes(sizeof old);
    memcpy(bytes.data(), &old, sizeof old);
    memset(bytes.data() + offsetof(dds_PublicationBuiltinTopicData, match_info), 0x5a, sizeof(void *));
    memset(bytes.data() + offsetof(dds_PublicationBuiltinTopicData, representation), 0, sizeof(void *));
    const unsigned char one_xcdr[] = {1, 0, 0, 0, dds_XCDR_DATA_REPRESENTATION, 0};
    bytes.resize(sizeof old + sizeof one_xcdr);
    memcpy(bytes.data() + sizeof old, one_xcdr, sizeof one_xcdr);
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE meta SET value = '1' WHERE name = 'format_version'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt *update = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE samples SET data = ?1 WHERE reader = 1", -1, &update, nullptr), SQLITE_OK);
    sqlite3_bind_blob(update, 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
    EXPECT_EQ(sqlite3_step(update), SQLITE_DONE);
    sqlite3_finalize(update);
    EXPECT_EQ(sqlite3_changes(db), 1);
    sqlite3_close(db);

    ReplayOutcome outcome = replay_into_fresh_monitor();
    EXPECT_TRUE(outcome.complete) << outcome.error;
    EXPECT_EQ(outcome.malformed, 0u);
    ASSERT_NE(writer(writer_at), nullptr);
    const DataWriterInfo &replayed = *writer(writer_at);
    EXPECT_STREQ(replayed.topic_name, "old");
    EXPECT_EQ(dds_DataRepresentationIdSeq_length(replayed.qos.representation), 1u);
    EXPECT_TRUE(replayed.discovered.match.partitions.empty());
    EXPECT_EQ(replayed.discovered.match.key_kind, dds_TOPIC_WITH_KEY) << "told by the entity kind in the key";
    EXPECT_EQ(replayed.discovered.match.type_information, dds_TYPE_INFORMATION_UNKNOWN);
}

// The writer thread sleeps before each batch, as on a disk that cannot keep up: the queue fills,
// the rest is dropped and counted, in the gaps too, and what was stored plus what was dropped is
// what was taken.
TEST_F(RecordingTest, ASlowDiskMakesTheRecorderDropSamplesAndCountThemInTheFile) {
    RecorderSettings slow;
    slow.queue_capacity = 20;
    slow.batch_max = 5;
    slow.batch_delay = std::chrono::milliseconds(100);
    auto recorder = start_recording(slow);
    const int taken = 300;
    DDSMonitoring_SimpleDataWriterEntityStatistics stat{};
    const unsigned char key[16] = {1};
    for (int i = 0; i < taken; ++i) recorder->add(dds_DATAWRITER_STATISTICS_READER, &stat, key);
    const uint64_t dropped = recorder->state().dropped;
    EXPECT_GE(dropped, static_cast<uint64_t>(taken - 30));
    stop_recording(&recorder);

    std::string error;
    auto file = RecordingFile::open(path, &error);
    ASSERT_NE(file, nullptr) << error;
    EXPECT_EQ(file->dropped_samples(), dropped);
    uint64_t stored = 0, malformed = 0;
    ASSERT_TRUE(file->walk([&](const RecordedSample &) { return ++stored > 0; }, &malformed, &error)) << error;
    EXPECT_EQ(stored + dropped, static_cast<uint64_t>(taken));
    EXPECT_EQ(malformed, 0u);
    uint64_t in_gaps = 0;
    for (const RecordingGap &gap : file->gaps()) in_gaps += gap.dropped;
    EXPECT_EQ(in_gaps, dropped) << "each sample dropped lies in a gap";
}

// Rows whose data does not fit their reader's layout, or whose key or reader is wrong, are skipped
// and counted; the rows around them still arrive.
TEST_F(RecordingTest, MalformedRowsAreSkippedAndCountedAndTheOthersReplayed) {
    auto recorder = start_recording();
    inject_a_domain();
    const std::string recorded = snapshot_text();
    stop_recording(&recorder);
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const char *damage[] = {
        "INSERT INTO samples(at_ns, reader, key, data) VALUES(1, 0, zeroblob(16), zeroblob(3))",
        "INSERT INTO samples(at_ns, reader, key, data) VALUES(1, 0, zeroblob(16), zeroblob(5000))",
        "INSERT INTO samples(at_ns, reader, key, data) VALUES(1, 4, zeroblob(16), zeroblob(220))",
        "INSERT INTO samples(at_ns, reader, key, data) VALUES(1, 0, zeroblob(15), NULL)",
        "INSERT INTO samples(at_ns, reader, key, data) VALUES(1, 99, zeroblob(16), NULL)",
        "INSERT INTO samples(at_ns, reader, key, data) VALUES('soon', 0, zeroblob(16), NULL)",
        // A node list whose layout says 5 bytes, followed by 4.
        "INSERT INTO samples(at_ns, reader, key, data) VALUES(1, 9, zeroblob(16),"
        " X'0500000000000000' || zeroblob(8) || X'04000000DEADBEEF')",
    };
    for (const char *sql : damage) ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    // A writer description whose text length runs past its end.
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO samples(at_ns, reader, key, data) SELECT at_ns, reader, key,"
                           " substr(data, 1, length(data) - 3) FROM samples WHERE reader = 4 LIMIT 1",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    ReplayOutcome outcome = replay_into_fresh_monitor();
    EXPECT_TRUE(outcome.complete) << outcome.error;
    EXPECT_EQ(outcome.malformed, 8u);
    EXPECT_EQ(snapshot_text(), recorded);
}

// A jump: the replay under way ends and starts again from the beginning; everything up to the
// moment at once, whatever the speed, then paused there until resumed; nothing past it. A jump
// back starts again too and pauses at the earlier moment.
TEST_F(RecordingTest, AJumpReplaysFromTheStartUpToTheMomentAtOnceThenPauses) {
    const int64_t second = 1000000000;
    recording_test::write_participants_recording(
        path, {{0, 1, true}, {10 * second, 2, true}, {20 * second, 3, true}, {3600 * second, 4, true}});
    std::string error;
    auto file = RecordingFile::open(path, &error);
    ASSERT_NE(file, nullptr) << error;
    ReplayPace pace(1);
    pace.jump_to(20 * second);
    size_t replays = 0;
    std::thread replaying([&] {
        while (pace.wait_for_jump()) {
            ++replays;
            replay_recording(*file, &pace, -1);
        }
    });
    auto participants = [&] {
        std::lock_guard<std::mutex> lock(monitor()->lock);
        size_t count = 0;
        monitor()->participants.walk([&](DomainParticipantInfo *) { ++count; });
        return count;
    };
    auto wait_until_paused_at = [&](int64_t at_ns) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while ((pace.catching_up() || !pace.paused() || pace.position_ns() != at_ns) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(pace.catching_up());
        EXPECT_TRUE(pace.paused());
        EXPECT_EQ(pace.position_ns(), at_ns);
    };
    wait_until_paused_at(20 * second);
    EXPECT_EQ(participants(), 3u);

    pace.jump_to(5 * second);
    wait_until_paused_at(5 * second);
    pace.jump_to(7200 * second);  // past the end: paused there once the file is read
    wait_until_paused_at(7200 * second);
    EXPECT_EQ(participants(), 4u);
    pace.stop();
    replaying.join();
    EXPECT_EQ(replays, 3u);
}

// A recording of three participants, at 0, 10 and 20 s (rows 1 to 3), damaged by SQL.
class DamagedRecordingTest : public ::testing::Test {
protected:
    static constexpr int64_t SECOND = 1000000000;

    // A new recording, then the NOT NULLs of a table dropped (as a file made by hand may have
    // none; unless loosened is ""), then sql run on it.
    std::string damaged(const char *loosened, const std::string &sql) {
        std::string path = dir.path() + "/damaged" + std::to_string(++made) + ".db";
        recording_test::write_participants_recording(path,
                                                     {{0, 1, true}, {10 * SECOND, 2, true}, {20 * SECOND, 3, true}});
        if (*loosened != '\0')
            recording_test::edit_recording(path, std::string("PRAGMA writable_schema = ON; UPDATE sqlite_master SET "
                                                             "sql = replace(sql, ' NOT NULL', '') WHERE name = '") +
                                                     loosened + "'");
        recording_test::edit_recording(path, sql);
        return path;
    }

    TempDir dir;
    int made = 0;
};

struct Refused {
    const char *what;
    const char *loosened;  // a table whose NOT NULLs go first, or ""
    std::string sql;
    std::string problem;
};

// Each is refused at once with the file and the problem named; none crashes.
TEST_F(DamagedRecordingTest, ADamagedMetaOrReadersTableIsRefusedWithTheProblemNamed) {
    const Refused cases[] = {
        {"no format version (NULL)", "meta", "UPDATE meta SET value = NULL WHERE name = 'format_version'",
         "not a recording: no format version (the meta row 'format_version' has no value)"},
        {"no start time (NULL)", "meta", "UPDATE meta SET value = NULL WHERE name = 'start_time_ns'",
         "no start time (the meta row 'start_time_ns' has no value)"},
        {"a start time that is not a number", "", "UPDATE meta SET value = '12 o''clock' WHERE name = 'start_time_ns'",
         "the start time '12 o'clock' is not a whole number of nanoseconds"},
        {"a start time past int64", "", "UPDATE meta SET value = '9223372036854775808' WHERE name = 'start_time_ns'",
         "the start time '9223372036854775808' is not a whole number of nanoseconds"},
        {"a start time before 1970", "", "UPDATE meta SET value = '-5' WHERE name = 'start_time_ns'",
         "the start time -5 is before 1970"},
        {"a domain id past int32", "", "UPDATE meta SET value = '4294967303' WHERE name = 'domain_id'",
         "the domain id '4294967303' is not a 32-bit whole number"},
        {"a negative drop count", "", "UPDATE meta SET value = '-1' WHERE name = 'dropped_samples'",
         "the count of dropped samples '-1' is not a whole number of 0 or more"},
        {"a format version with a byte past it", "", "UPDATE meta SET value = x'3100' WHERE name = 'format_version'",
         "not a recording: the format version '1?' is not a number"},
        {"readers without names", "",
         "ALTER TABLE readers RENAME TO old; CREATE TABLE readers(id INTEGER PRIMARY KEY); DROP TABLE old",
         "not a recording: no such column: name"},
    };
    for (const Refused &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = damaged(c.loosened, c.sql);
        std::string error;
        EXPECT_EQ(RecordingFile::open(path, &error), nullptr);
        EXPECT_EQ(error, path + ": " + c.problem);
    }
}

struct SkippedRows {
    const char *what;
    const char *loosened;
    std::string sql;
    std::vector<int64_t> visited;  // the times the walk gives, in seconds
    uint64_t malformed;
    std::string first_malformed;
};

// Each replays what it can, the damaged rows skipped and counted, the first one named. A time
// that goes backwards is no damage: the recorder's threads may stamp samples out of order.
TEST_F(DamagedRecordingTest, DamagedRowsAreSkippedAndCountedAndTheFirstIsNamed) {
    const int64_t s = SECOND;
    // A publication whose representation is an empty list: its layout's bytes, then an absent
    // match info and a count of 0.
    const std::string empty_list =
        "INSERT INTO samples(at_ns, reader, key, data) VALUES(30000000000, 1, zeroblob(16), x'" +
        std::string(2 * sizeof(dds_PublicationBuiltinTopicData), '0') + "ffffffff00000000')";
    const SkippedRows cases[] = {
        {"a meta row without a name", "", "INSERT INTO meta VALUES(NULL, '1')", {0, 10 * s, 20 * s}, 0, ""},
        {"no domain id (NULL)", "meta", "UPDATE meta SET value = NULL WHERE name = 'domain_id'", {0, 10 * s, 20 * s},
         0, ""},
        {"a reader without a name", "readers", "UPDATE readers SET name = NULL WHERE id = 0", {}, 3,
         "row 1: its reader 0 is none of the monitor's readers"},
        {"a time near 2^63", "", "UPDATE samples SET at_ns = 9223372036854775000 WHERE seq = 2", {0, 20 * s}, 1,
         "row 2: its time 9223372036854775000 ns after the start runs past the year 2262"},
        {"a negative time", "", "UPDATE samples SET at_ns = -5 WHERE seq = 2", {0, 20 * s}, 1,
         "row 2: its time -5 is before the start"},
        {"a start time 15 s before the end of int64", "",
         "UPDATE meta SET value = '9223372021854775807' WHERE name = 'start_time_ns'", {0, 10 * s}, 1,
         "row 3: its time 20000000000 ns after the start runs past the year 2262"},
        {"a reader that is text", "", "UPDATE samples SET reader = 'zero' WHERE seq = 2", {0, 20 * s}, 1,
         "row 2: its reader 'zero' is none of the monitor's readers"},
        {"a key that is text", "", "UPDATE samples SET key = '0123456789abcdef' WHERE seq = 2", {0, 20 * s}, 1,
         "row 2: its key is not 16 bytes"},
        {"a time that goes backwards", "", "UPDATE samples SET at_ns = 30000000000 WHERE seq = 2",
         {0, 30 * s, 30 * s}, 0, ""},
        {"an empty list of representations", "", empty_list, {0, 10 * s, 20 * s, 30 * s}, 0, ""},
    };
    for (const SkippedRows &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = damaged(c.loosened, c.sql);
        std::string error, first_malformed;
        auto file = RecordingFile::open(path, &error);
        ASSERT_NE(file, nullptr) << error;
        std::vector<int64_t> visited;
        uint64_t malformed = 0;
        ASSERT_TRUE(file->walk(
            [&](const RecordedSample &sample) {
                visited.push_back(sample.at_ns);
                if (sample.data != nullptr && strcmp(sample.reader_name, dds_BUILTIN_PUBLICATIONS_READER) == 0) {
                    const auto *publication = static_cast<const dds_PublicationBuiltinTopicData *>(sample.data);
                    EXPECT_EQ(dds_DataRepresentationIdSeq_length(publication->representation), 0u);
                }
                return true;
            },
            &malformed, &error, &first_malformed))
            << error;
        EXPECT_EQ(visited, c.visited);
        EXPECT_EQ(malformed, c.malformed);
        EXPECT_EQ(first_malformed, c.first_malformed);
        // Its end is the latest time replayed, its clock time within int64.
        int64_t end = c.visited.empty() ? 0 : c.visited.back();
        EXPECT_EQ(file->end_at_ns(), end);
        EXPECT_GE(file->clock_ns(end), file->start_time_ns());
    }
}

// Replayed into the monitor, a damaged row is counted in the outcome with the first one named.
TEST_F(RecordingTest, TheReplaysOutcomeCountsTheDamagedRowsAndNamesTheFirst) {
    recording_test::write_participants_recording(path, {{0, 1, true}, {1000, 2, true}, {2000, 3, true}});
    recording_test::edit_recording(path, "UPDATE samples SET at_ns = -1 WHERE seq = 2");
    ReplayOutcome outcome = replay_into_fresh_monitor();
    EXPECT_TRUE(outcome.complete) << outcome.error;
    EXPECT_EQ(outcome.injected, 2u);
    EXPECT_EQ(outcome.malformed, 1u);
    EXPECT_EQ(outcome.first_malformed, "row 2: its time -1 is before the start");
}

// A sample years away at 1/64 of the pace is waited for (until stopped), not due at once.
TEST(ReplayPaceTest, ASampleFarAheadAtASlowSpeedIsNotDueAtOnce) {
    ReplayPace pace(1.0 / 64);
    ASSERT_TRUE(pace.wait_until_due(0));
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        pace.stop();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(pace.wait_until_due(INT64_MAX / 2)) << "stopped while it waited";
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(150));
    stopper.join();
}

// Clock times for --at and the span a refusal shows, in UTC here.
class ReplayMomentTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char *tz = getenv("TZ");
        saved_tz_ = tz != nullptr ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (saved_tz_)
            setenv("TZ", saved_tz_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    static constexpr int64_t SECOND = 1000000000;
    // 2024-05-01 22:00:00.5 UTC.
    static constexpr int64_t START = 1714600800 * SECOND + SECOND / 2;

private:
    std::optional<std::string> saved_tz_;
};

TEST_F(ReplayMomentTest, ClockTimesAreTheirFirstOccurrenceFromTheStartsSecondOn) {
    const struct {
        const char *text;
        int64_t at_ns;
    } moments[] = {
        {"22:00:00", 0},                         // the start's own second: the start
        {"22:00:01", SECOND / 2},
        {"23:00", 3600 * SECOND - SECOND / 2},
        {"21:59:59", 24 * 3600 * SECOND - 3 * SECOND / 2},  // the next day
        {"01:30", 3 * 3600 * SECOND + 1800 * SECOND - SECOND / 2},
        {"1.5", 3 * SECOND / 2},
        {"0.123456789", 123456789},
        {"86400.000000001", 86400 * SECOND + 1},
    };
    for (const auto &moment : moments) {
        int64_t at_ns = -1;
        std::string error;
        EXPECT_TRUE(resolve_replay_moment(moment.text, START, &at_ns, &error)) << moment.text << ": " << error;
        EXPECT_EQ(at_ns, moment.at_ns) << moment.text;
    }
}

TEST_F(ReplayMomentTest, AMomentPastTheEndIsRefusedWithTheSpanTheRecordingCovers) {
    const struct {
        int64_t end_at_ns;
        std::string covers;
    } spans[] = {
        {3 * SECOND / 2, "22:00:00–22:00:02 (0 to 1.5 s)"},
        {3 * 3600 * SECOND, "22:00:00–01:00:00 the next day (0 to 10800 s)"},
        {50 * 3600 * SECOND + SECOND / 4, "2024-05-01 22:00:00 – 2024-05-04 00:00:00 (0 to 180000.25 s)"},
    };
    for (const auto &span : spans) {
        std::string error;
        EXPECT_TRUE(replay_moment_within("x", span.end_at_ns, START, span.end_at_ns, &error)) << "the end itself";
        EXPECT_FALSE(replay_moment_within("x", span.end_at_ns + 1, START, span.end_at_ns, &error));
        EXPECT_EQ(error, "--at=x names no moment of it: the recording covers " + span.covers);
    }
}

}  // namespace
