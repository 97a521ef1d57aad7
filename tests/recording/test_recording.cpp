// Record and replay through the real library on its in-process transport: samples of the nine
// readers recorded from one monitor and replayed into a fresh one give the same snapshot; the
// recorder counts what a slow disk makes it drop; a recording cut short replays what it holds.
#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "../monitor/monitor_fixture.h"
#include "participants_recording.h"
#include "orrery_config.h"
#include "recorder.h"
#include "recording_file.h"
#include "replayer.h"
#include "sample_tap.h"
#include "../snapshot/snapshot_text.h"

using namespace monitor_test;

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
    const uint64_t dropped = recorder->dropped();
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
    EXPECT_EQ(outcome.malformed, 7u);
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

}  // namespace
