// A coalescing queue of record changes, from the DDS threads that change records to an output
// that shows them (the window; later a snapshot writer or a recorder). A record changed many
// times before it is taken is one entry, its changes OR-ed: the taker reads the record's current
// state, so nothing is lost and a record's changes are never seen out of order. Records are
// never deleted while a queue may hold them. Thread-safe; the queue takes no lock of the
// monitor's.
#pragma once

#include <deque>
#include <mutex>
#include <unordered_map>

#include "data_reader_info.h"
#include "data_writer_info.h"
#include "domain_participant_info.h"

// What changed in a record; a taker applies them in this order.
enum RecordChange : unsigned {
    RECORD_INFO_CHANGED = 1u << 0,
    RECORD_DESCRIPTION_CHANGED = 1u << 1,
    RECORD_STATISTICS_CHANGED = 1u << 2,
};

enum class RecordKind { participant, writer, reader };

struct RecordChangeEntry {
    RecordKind kind;
    void *record;     // a DomainParticipantInfo, DataWriterInfo or DataReaderInfo, by kind
    unsigned changes;  // RecordChange flags
};

class RecordChanges {
public:
    // Adds changes for the record. Returns true when the queue was empty before: the caller
    // then arranges for it to be drained.
    bool add(DomainParticipantInfo *participant, unsigned changes);
    bool add(DataWriterInfo *writer, unsigned changes);
    bool add(DataReaderInfo *reader, unsigned changes);

    // Takes the entry of the record whose first untaken change is the oldest; false when the
    // queue is empty. A change added after its record's entry was taken makes a new entry.
    bool take(RecordChangeEntry *entry);

private:
    bool add(RecordKind kind, void *record, unsigned changes);

    std::mutex mutex_;
    std::deque<void *> order_;                               // records, by their first untaken change
    std::unordered_map<void *, RecordChangeEntry> entries_;  // by record
};
