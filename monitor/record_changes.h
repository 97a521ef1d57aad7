// A coalescing queue of record changes, from the DDS threads that change records to an output
// that shows them (the window; later a snapshot writer or a recorder). A record changed many
// times before it is taken is one entry, its changes OR-ed: the taker reads the record's current
// state, so nothing is lost and a record's changes are never seen out of order.
//
// A record that left the registries (the retention sweep) is handed to the queue: its pending
// changes are dropped, and one removal entry goes to the back of the queue. The taker of that
// entry takes the record over: it lets its outputs forget the record, then deletes it
// (delete_removed_record). So a record stays valid while any entry of the queue names it.
// Thread-safe; the queue takes no lock of the monitor's.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "data_reader_info.h"
#include "data_writer_info.h"
#include "domain_participant_info.h"

// What changed in a record; a taker applies them in this order. RECORD_REMOVED comes alone.
enum RecordChange : unsigned {
    RECORD_INFO_CHANGED = 1u << 0,
    RECORD_DESCRIPTION_CHANGED = 1u << 1,
    RECORD_STATISTICS_CHANGED = 1u << 2,
    RECORD_REMOVED = 1u << 3,
};

enum class RecordKind { participant, writer, reader };

struct RecordChangeEntry {
    RecordKind kind;
    void *record;     // a DomainParticipantInfo, DataWriterInfo or DataReaderInfo, by kind
    unsigned changes;  // RecordChange flags
};

// Deletes the record of a removal entry, by its kind.
void delete_removed_record(const RecordChangeEntry &entry);

class RecordChanges {
public:
    RecordChanges() = default;
    // Deletes the records of removal entries never taken.
    ~RecordChanges();
    RecordChanges(const RecordChanges &) = delete;
    RecordChanges &operator=(const RecordChanges &) = delete;

    // Adds changes for the record. Returns true when the queue was empty before: the caller
    // then arranges for it to be drained. Nothing is added for a record already removed.
    bool add(DomainParticipantInfo *participant, unsigned changes);
    bool add(DataWriterInfo *writer, unsigned changes);
    bool add(DataReaderInfo *reader, unsigned changes);

    // Takes over a record that left the registries: its pending changes are dropped and a
    // removal entry is queued last. Returns true as add does.
    bool remove(DomainParticipantInfo *participant);
    bool remove(DataWriterInfo *writer);
    bool remove(DataReaderInfo *reader);

    // Takes the entry of the record whose first untaken change is the oldest; false when the
    // queue is empty. A change added after its record's entry was taken makes a new entry.
    bool take(RecordChangeEntry *entry);

private:
    struct Pending {
        RecordChangeEntry entry;
        uint64_t position;  // its place in order_; an older place of the record is skipped
    };

    bool add(RecordKind kind, void *record, unsigned changes);
    bool remove(RecordKind kind, void *record);

    std::mutex mutex_;
    uint64_t next_position_ = 0;
    std::deque<std::pair<void *, uint64_t>> order_;  // records and positions, by first untaken change
    std::unordered_map<void *, Pending> entries_;    // by record
};
