// The coalescing queue of record changes: one entry per record until it is taken, its changes
// OR-ed, records in the order of their first change; and, fed by the real monitor's statistics
// handlers on the library's reader threads, no record's last change is ever lost.
#include <atomic>
#include <iterator>
#include <map>
#include <thread>

#include "monitor_fixture.h"
#include "record_changes.h"

using namespace monitor_test;

namespace {

std::vector<RecordChangeEntry> take_all(RecordChanges &changes) {
    std::vector<RecordChangeEntry> taken;
    RecordChangeEntry entry;
    while (changes.take(&entry)) taken.push_back(entry);
    return taken;
}

TEST(RecordChangesQueue, ChangesOfARecordMakeOneEntryUntilItIsTaken) {
    DDS_EntityKey_t participant_key = make_key(1), writer = writer_key(1, 1), reader = reader_key(1, 2);
    DomainParticipantInfo p(&participant_key, true);
    DataWriterInfo w(&writer, true);
    DataReaderInfo r(&reader, true);
    RecordChanges changes;

    EXPECT_TRUE(changes.add(&p, RECORD_INFO_CHANGED)) << "the queue was empty";
    EXPECT_FALSE(changes.add(&w, RECORD_INFO_CHANGED));
    EXPECT_FALSE(changes.add(&p, RECORD_STATISTICS_CHANGED));
    EXPECT_FALSE(changes.add(&r, RECORD_DESCRIPTION_CHANGED));
    EXPECT_FALSE(changes.add(&w, RECORD_DESCRIPTION_CHANGED));
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(changes.add(&p, RECORD_STATISTICS_CHANGED));

    struct Expected {
        RecordKind kind;
        void *record;
        unsigned changes;
    };
    const Expected expected[] = {
        {RecordKind::participant, &p, RECORD_INFO_CHANGED | RECORD_STATISTICS_CHANGED},
        {RecordKind::writer, &w, RECORD_INFO_CHANGED | RECORD_DESCRIPTION_CHANGED},
        {RecordKind::reader, &r, RECORD_DESCRIPTION_CHANGED},
    };
    std::vector<RecordChangeEntry> taken = take_all(changes);
    ASSERT_EQ(taken.size(), std::size(expected));
    for (size_t i = 0; i < taken.size(); ++i) {
        EXPECT_EQ(taken[i].kind, expected[i].kind) << i;
        EXPECT_EQ(taken[i].record, expected[i].record) << i;
        EXPECT_EQ(taken[i].changes, expected[i].changes) << i;
    }

    // A change after its record's entry was taken is a new entry, behind those already queued.
    EXPECT_TRUE(changes.add(&w, RECORD_STATISTICS_CHANGED));
    RecordChangeEntry entry;
    ASSERT_TRUE(changes.take(&entry));
    EXPECT_TRUE(changes.add(&p, RECORD_INFO_CHANGED)) << "empty again once its last entry is taken";
    EXPECT_FALSE(changes.add(&w, RECORD_INFO_CHANGED));
    taken = take_all(changes);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].record, &p);
    EXPECT_EQ(taken[1].record, &w);
    EXPECT_EQ(taken[1].changes, RECORD_INFO_CHANGED) << "the statistics were taken before";
}

// A removal drops the record's pending changes and is queued last; later changes of the record
// add nothing. A removed record whose entry is never taken is deleted with the queue (under
// AddressSanitizer a leak or a double delete fails the test).
TEST(RecordChangesQueue, ARemovalReplacesPendingChangesAndComesLast) {
    DDS_EntityKey_t participant_key = make_key(1), writer = writer_key(1, 1), reader = reader_key(1, 2);
    auto *p = new DomainParticipantInfo(&participant_key, false);
    auto *w = new DataWriterInfo(&writer, false);
    DataReaderInfo r(&reader, true);
    RecordChanges changes;
    changes.add(w, RECORD_INFO_CHANGED);
    changes.add(&r, RECORD_INFO_CHANGED);
    changes.add(p, RECORD_INFO_CHANGED);
    EXPECT_FALSE(changes.remove(w));
    EXPECT_FALSE(changes.add(w, RECORD_STATISTICS_CHANGED));

    std::vector<RecordChangeEntry> taken = take_all(changes);
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].record, &r);
    EXPECT_EQ(taken[1].record, p);
    EXPECT_EQ(taken[2].record, w);
    EXPECT_EQ(taken[2].kind, RecordKind::writer);
    EXPECT_EQ(taken[2].changes, RECORD_REMOVED);
    delete_removed_record(taken[2]);

    EXPECT_TRUE(changes.remove(p)) << "the queue was empty";
}

// The queue the listener below fills, as the window's adaptor does.
RecordChanges *statistics_changes = nullptr;

orrery_monitor_listener queueing_listener() {
    orrery_monitor_listener listener{};
    listener.on_participant_stat_changed = [](DomainParticipantInfo *p) {
        statistics_changes->add(p, RECORD_STATISTICS_CHANGED);
    };
    listener.on_datawriter_stat_changed = [](DataWriterInfo *w) {
        statistics_changes->add(w, RECORD_STATISTICS_CHANGED);
    };
    listener.on_datareader_stat_changed = [](DataReaderInfo *r) {
        statistics_changes->add(r, RECORD_STATISTICS_CHANGED);
    };
    return listener;
}

class RecordChangesFromTheMonitor : public MonitorTest {
protected:
    void SetUp() override {
        statistics_changes = &changes;
        orrery_monitor_listener listener = queueing_listener();
        start("info", true, &listener);
    }
    void TearDown() override {
        MonitorTest::TearDown();
        statistics_changes = nullptr;
    }
    RecordChanges changes;
};

// The sent or received sample count of the entry's record, read as the window reads it: under
// the monitor's lock, from the record's current state.
uint64_t sample_count(orrery_monitor *monitor, const RecordChangeEntry &entry) {
    std::lock_guard<std::mutex> lock(monitor->lock);
    switch (entry.kind) {
    case RecordKind::participant:
        return static_cast<DomainParticipantInfo *>(entry.record)->statistics.sent_sample_count.value;
    case RecordKind::writer:
        return static_cast<DataWriterInfo *>(entry.record)->statistics.sent_sample_count.value;
    case RecordKind::reader:
        return static_cast<DataReaderInfo *>(entry.record)->statistics.recv_sample_count.value;
    }
    return 0;
}

// Three threads send rising counts for their participant, writer and reader; the three
// statistics readers deliver them on library threads while a taker drains the queue. Each
// record's count, read at each take, only rises, and the taker sees every record's last count.
// Run under ThreadSanitizer to prove the locking.
TEST_F(RecordChangesFromTheMonitor, NoRecordsLastChangeIsLostUnderABurst) {
    const uint64_t samples = 200;
    const uint8_t senders = 3;
    for (uint8_t t = 1; t <= senders; ++t) {
        inject_participant(make_key(t), "name=burst;");
        inject_writer(writer_key(t, 1), publication("burst", "T"));
        inject_reader(reader_key(t, 2), subscription("burst", "T"));
    }
    flush();
    ASSERT_TRUE(take_all(changes).empty()) << "discovery is not queued by this listener";

    std::map<void *, uint64_t> seen;  // each record's count at its last take
    bool rose = true;
    auto take_and_read = [&] {
        RecordChangeEntry entry;
        bool took = changes.take(&entry);
        if (took) {
            EXPECT_EQ(entry.changes, RECORD_STATISTICS_CHANGED);
            uint64_t count = sample_count(monitor(), entry);
            rose = rose && count >= seen[entry.record];
            seen[entry.record] = count;
        }
        return took;
    };
    std::atomic<bool> sent{false};
    std::thread taker([&] {
        while (!sent) take_and_read();
    });
    std::vector<std::thread> network;
    for (uint8_t t = 1; t <= senders; ++t) {
        network.emplace_back([t, samples] {
            for (uint64_t k = 1; k <= samples; ++k) {
                DDSMonitoring_SimpleDomainParticipantEntityStatistics p{};
                p.sent_sample_count = {k, 1};
                inject_participant_statistics(make_key(t), p);
                DDSMonitoring_SimpleDataWriterEntityStatistics w{};
                w.sent_sample_count = {k, 1};
                inject_writer_statistics(writer_key(t, 1), w);
                DDSMonitoring_SimpleDataReaderEntityStatistics r{};
                r.recv_sample_count = {k, 1};
                inject_reader_statistics(reader_key(t, 2), r);
            }
        });
    }
    for (std::thread &thread : network) thread.join();
    flush();
    sent = true;
    taker.join();
    while (take_and_read()) {
    }

    EXPECT_TRUE(rose);
    ASSERT_EQ(seen.size(), 3u * senders);
    for (uint8_t t = 1; t <= senders; ++t) {
        EXPECT_EQ(seen[participant(make_key(t))], samples);
        EXPECT_EQ(seen[writer(writer_key(t, 1))], samples);
        EXPECT_EQ(seen[reader(reader_key(t, 2))], samples);
    }
}

}  // namespace
