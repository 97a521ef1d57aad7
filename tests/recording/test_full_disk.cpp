// The recorder on a real full disk: a small tmpfs filled while it records, then given its space
// back. Nothing is lost without being counted: the batch that cannot be stored waits, the queue
// beyond its capacity drops and counts; the count and the gap are in the file as soon as the disk
// takes them, the samples after are stored, and the failure is logged once, not every batch.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "../monitor/monitor_fixture.h"
#include "recorder.h"
#include "recording_file.h"
#include "small_disk.h"

using namespace monitor_test;

namespace {

using Clock = std::chrono::steady_clock;

// Key byte 0 of the samples added in each phase.
enum Phase : unsigned char { BEFORE = 1, WHILE_FULL = 2, AFTER = 3 };

// The first column of the first row of sql on the recording, read by a connection of its own
// while the recorder writes; -1 when there is none.
int64_t query(const std::string &path, const std::string &sql) {
    sqlite3 *db = nullptr;
    int64_t value = -1;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

bool wait_until(const std::function<bool()> &condition) {
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class FullDiskTest : public MonitorTest {
protected:
    void add(Recorder *recorder, Phase phase) {
        const unsigned char key[16] = {phase};
        recorder->add(dds_DATAWRITER_STATISTICS_READER, &statistics, key);
        ++taken[phase];
    }

    DDSMonitoring_SimpleDataWriterEntityStatistics statistics{};
    uint64_t taken[4] = {};
};

TEST_F(FullDiskTest, WhatCannotBeStoredWaitsOrIsCountedInTheFileWithItsGapOnceTheDiskHasRoomAgain) {
    std::string why;
    auto disk = test_support::SmallDisk::mount(dir.path() + "/disk", 512 * 1024, &why);
    if (disk == nullptr) GTEST_SKIP() << why;
    const std::string path = disk->folder() + "/recording.db";
    RecorderSettings settings;
    settings.queue_capacity = 100;
    settings.batch_max = 20;
    settings.commit_interval = std::chrono::milliseconds(20);
    uint64_t dropped = 0;
    std::string log = test_support::capture_stdout([&] {
        std::string error;
        auto recorder = Recorder::create(path, {{"domain_id", "7"}}, settings, &error);
        ASSERT_NE(recorder, nullptr) << error;
        for (int i = 0; i < 10; ++i) add(recorder.get(), BEFORE);
        ASSERT_TRUE(wait_until([&] { return query(path, "SELECT count(*) FROM samples") == 10; }));

        disk->fill();
        EXPECT_TRUE(wait_until([&] {
            add(recorder.get(), WHILE_FULL);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            return recorder->state().dropped >= 200;
        })) << "the disk is full and the queue overflows: samples are dropped and counted";
        dropped = recorder->state().dropped;
        ASSERT_GT(dropped, 0u);

        disk->free_space();
        EXPECT_TRUE(wait_until([&] {
            const int64_t count = static_cast<int64_t>(dropped);
            return query(path, "SELECT value FROM meta WHERE name = 'dropped_samples'") == count &&
                   query(path, "SELECT sum(dropped) FROM gaps") == count;
        })) << "the count and the gap are stored while recording, once the disk has room";
        for (int i = 0; i < 50; ++i) {
            add(recorder.get(), AFTER);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(recorder->state().dropped, dropped);
    });

    std::string error;
    auto file = RecordingFile::open(path, &error);
    ASSERT_NE(file, nullptr) << error;
    EXPECT_EQ(file->dropped_samples(), dropped);
    uint64_t stored[4] = {}, malformed = 0;
    int64_t last_before_ns = 0, first_after_ns = INT64_MAX;
    ASSERT_TRUE(file->walk(
        [&](const RecordedSample &sample) {
            ++stored[sample.key[0]];
            if (sample.key[0] == BEFORE) last_before_ns = sample.at_ns;
            if (sample.key[0] == AFTER) first_after_ns = std::min(first_after_ns, sample.at_ns);
            return true;
        },
        &malformed, &error))
        << error;
    EXPECT_EQ(stored[BEFORE], taken[BEFORE]);
    EXPECT_EQ(stored[WHILE_FULL] + dropped, taken[WHILE_FULL]) << "every sample is stored or counted";
    EXPECT_EQ(stored[AFTER], taken[AFTER]) << "the samples after the disk has room again are all stored";
    EXPECT_GT(query(path, "SELECT count(*) FROM gaps"), 0);
    EXPECT_GT(query(path, "SELECT min(from_ns) FROM gaps"), last_before_ns) << "the gap starts after those before";
    EXPECT_LT(query(path, "SELECT max(to_ns) FROM gaps"), first_after_ns) << "and ends before those after";

    using test_support::lines_holding;
    EXPECT_EQ(lines_holding(log, "Cannot store samples in " + path + ": database or disk is full"), 1u) << log;
    EXPECT_EQ(lines_holding(log, " again after "), 1u) << log;
    EXPECT_EQ(lines_holding(log, std::to_string(dropped) + " samples were dropped meanwhile"), 1u) << log;
}

}  // namespace
