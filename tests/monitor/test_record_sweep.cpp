// The retention sweep on the real monitor: records not alive past the retention leave the
// registries (writers and readers before their participant, never an alive record), and reach
// the coalescing queue as removals that replace whatever was pending for them.
#include <chrono>
#include <vector>

#include "monitor_fixture.h"
#include "record_changes.h"
#include "record_sweep.h"

using namespace monitor_test;
using std::chrono::seconds;

namespace {

const seconds RETENTION{60};

// The queue the listener below fills, as the window's adaptor does.
RecordChanges *queued = nullptr;

orrery_monitor_listener queueing_listener() {
    orrery_monitor_listener listener{};
    listener.on_participant_info_changed = [](DomainParticipantInfo *p) { queued->add(p, RECORD_INFO_CHANGED); };
    listener.on_datawriter_info_changed = [](DataWriterInfo *w) { queued->add(w, RECORD_INFO_CHANGED); };
    listener.on_datareader_info_changed = [](DataReaderInfo *r) { queued->add(r, RECORD_INFO_CHANGED); };
    listener.on_datawriter_stat_changed = [](DataWriterInfo *w) { queued->add(w, RECORD_STATISTICS_CHANGED); };
    listener.on_participant_removed = [](DomainParticipantInfo *p) { queued->remove(p); };
    listener.on_datawriter_removed = [](DataWriterInfo *w) { queued->remove(w); };
    listener.on_datareader_removed = [](DataReaderInfo *r) { queued->remove(r); };
    return listener;
}

struct Taken {
    RecordKind kind;
    unsigned changes;
    bool operator==(const Taken &other) const { return kind == other.kind && changes == other.changes; }
};
std::ostream &operator<<(std::ostream &out, const Taken &taken) {
    return out << "kind " << static_cast<int>(taken.kind) << " changes " << taken.changes;
}

class RecordSweep : public MonitorTest {
protected:
    void SetUp() override {
        queued = &changes;
        orrery_monitor_listener listener = queueing_listener();
        start("info", true, &listener);
    }
    void TearDown() override {
        MonitorTest::TearDown();
        queued = nullptr;
    }

    // Sweeps as if `later` had passed since now.
    size_t sweep_after(seconds later, seconds retention = RETENTION) {
        return sweep_records(monitor(), EntityInfo::Clock::now() + later, retention);
    }
    // Takes every queued entry, deleting removed records as the window does once it let go.
    std::vector<Taken> take_all() {
        std::vector<Taken> taken;
        RecordChangeEntry entry;
        while (changes.take(&entry)) {
            taken.push_back({entry.kind, entry.changes});
            if (entry.changes & RECORD_REMOVED) delete_removed_record(entry);
        }
        return taken;
    }
    // A participant with one writer and one reader on topic "t", handled (each reader has a
    // thread of its own: what follows could overtake them).
    void inject_trio(uint8_t prefix) {
        inject_participant(make_key(prefix), "name=trio;");
        inject_writer(writer_key(prefix, 1), publication("t", "T"));
        inject_reader(reader_key(prefix, 2), subscription("t", "T"));
        flush();
    }
    std::vector<DataWriterInfo *> writers_on_topic() {
        std::vector<DataWriterInfo *> found;
        monitor()->writers.walk_topic("t", "T", [&](DataWriterInfo *w) { found.push_back(w); });
        return found;
    }

    RecordChanges changes;
};

const Taken WRITER_REMOVED{RecordKind::writer, RECORD_REMOVED};
const Taken READER_REMOVED{RecordKind::reader, RECORD_REMOVED};
const Taken PARTICIPANT_REMOVED{RecordKind::participant, RECORD_REMOVED};

TEST_F(RecordSweep, RecordsNotAlivePastTheRetentionLeaveAndAliveOnesStay) {
    inject_trio(1);
    inject_trio(2);
    dispose_participant(make_key(2));  // takes its writer and reader with it
    flush();
    take_all();

    EXPECT_EQ(sweep_after(std::chrono::hours(24), seconds(0)), 0u) << "a zero retention keeps every record";
    EXPECT_EQ(sweep_after(seconds(30)), 0u) << "not yet past the retention";
    ASSERT_NE(participant(make_key(2)), nullptr);

    EXPECT_EQ(sweep_after(seconds(61)), 3u);
    EXPECT_EQ(take_all(), (std::vector<Taken>{WRITER_REMOVED, READER_REMOVED, PARTICIPANT_REMOVED}));
    std::lock_guard<std::mutex> lock(monitor()->lock);
    EXPECT_EQ(monitor()->participants.find(make_key(2)), nullptr);
    EXPECT_EQ(monitor()->writers.find(writer_key(2, 1)), nullptr);
    EXPECT_EQ(monitor()->readers.find(reader_key(2, 2)), nullptr);
    EXPECT_EQ(writers_on_topic(), std::vector<DataWriterInfo *>{monitor()->writers.find(writer_key(1, 1))})
        << "the by-topic index forgets the writer too";
    EXPECT_NE(monitor()->participants.find(make_key(1)), nullptr);
    EXPECT_NE(monitor()->readers.find(reader_key(1, 2)), nullptr);
}

TEST_F(RecordSweep, AParticipantLeavesOnlyAfterItsWritersAndReaders) {
    inject_trio(3);
    dispose_participant(make_key(3));
    flush();
    inject_writer(writer_key(3, 1), publication("t", "T"));  // the writer is heard of again
    flush();

    EXPECT_EQ(sweep_after(seconds(61)), 1u) << "only the reader: the participant keeps its alive writer";
    EXPECT_NE(participant(make_key(3)), nullptr);

    dispose_writer(writer_key(3, 1));
    flush();
    take_all();
    EXPECT_EQ(sweep_after(seconds(61)), 2u);
    EXPECT_EQ(take_all(), (std::vector<Taken>{WRITER_REMOVED, PARTICIPANT_REMOVED}));
}

// A record comes back alive before the sweep: it stays however long it was gone before.
TEST_F(RecordSweep, ARecordThatCameBackStays) {
    inject_trio(4);
    dispose_participant(make_key(4));
    flush();
    inject_trio(4);
    EXPECT_EQ(sweep_after(std::chrono::hours(24)), 0u);
}

// Changes queued for a record and not yet taken are dropped for its removal, which comes last:
// the taker never sees the record again after it was deleted. Run under AddressSanitizer, a
// stale entry would read freed memory.
TEST_F(RecordSweep, AnUpdateQueuedForARemovedRecordIsDropped) {
    inject_trio(5);
    take_all();
    DDSMonitoring_SimpleDataWriterEntityStatistics stat{};
    stat.sent_sample_count = {7, 7};
    inject_writer_statistics(writer_key(5, 1), stat);
    dispose_participant(make_key(5));
    flush();

    EXPECT_EQ(sweep_after(seconds(61)), 3u);
    inject_writer_statistics(writer_key(5, 1), stat);  // late: its record is gone
    flush();
    EXPECT_EQ(take_all(), (std::vector<Taken>{WRITER_REMOVED, READER_REMOVED, PARTICIPANT_REMOVED}));
}

}  // namespace
