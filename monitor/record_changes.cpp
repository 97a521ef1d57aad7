/*
 * Coalesces record changes per record: entries_ holds one pending entry per record, and order_
 * holds the places that fix the taking order, each tagged with the position its entry had when
 * queued. add ORs flags into an existing entry, remove overwrites the entry under a new place, and
 * take skips every place whose position no longer matches.
 */
#include "record_changes.h"

void delete_removed_record(const RecordChangeEntry &entry) {
    switch (entry.kind) {
    // The cast to the record's own type makes delete run that type's destructor.
    case RecordKind::participant: delete static_cast<DomainParticipantInfo *>(entry.record); break;
    case RecordKind::writer: delete static_cast<DataWriterInfo *>(entry.record); break;
    case RecordKind::reader: delete static_cast<DataReaderInfo *>(entry.record); break;
    }
}

RecordChanges::~RecordChanges() {
    for (const auto &pending : entries_)
        if (pending.second.entry.changes & RECORD_REMOVED) delete_removed_record(pending.second.entry);
}

bool RecordChanges::add(DomainParticipantInfo *participant, unsigned changes) {
    return add(RecordKind::participant, participant, changes);
}

bool RecordChanges::add(DataWriterInfo *writer, unsigned changes) { return add(RecordKind::writer, writer, changes); }

bool RecordChanges::add(DataReaderInfo *reader, unsigned changes) { return add(RecordKind::reader, reader, changes); }

bool RecordChanges::remove(DomainParticipantInfo *participant) { return remove(RecordKind::participant, participant); }

bool RecordChanges::remove(DataWriterInfo *writer) { return remove(RecordKind::writer, writer); }

bool RecordChanges::remove(DataReaderInfo *reader) { return remove(RecordKind::reader, reader); }

bool RecordChanges::add(RecordKind kind, void *record, unsigned changes) {
    std::lock_guard<std::mutex> guard(mutex_);
    bool was_empty = entries_.empty();
    // emplace leaves an existing entry untouched, so next_position_ advances only for a new entry.
    // Example: add(A, INFO) gets place 0, add(B) place 1, and add(A, STATISTICS) ORs into A, which
    // is still taken first.
    auto inserted = entries_.emplace(record, Pending{RecordChangeEntry{kind, record, changes}, next_position_});
    if (inserted.second)
        order_.emplace_back(record, next_position_++);
    else if (!(inserted.first->second.entry.changes & RECORD_REMOVED))
        inserted.first->second.entry.changes |= changes;
    return was_empty;
}

bool RecordChanges::remove(RecordKind kind, void *record) {
    std::lock_guard<std::mutex> guard(mutex_);
    bool was_empty = entries_.empty();
    // If A had place 0, remove gives it place 2: order_ holds (A,0),(B,1),(A,2), and take skips
    // (A,0), yields B, then A's removal.
    entries_[record] = Pending{RecordChangeEntry{kind, record, RECORD_REMOVED}, next_position_};
    order_.emplace_back(record, next_position_++);
    return was_empty;
}

// A place whose record has a later place (its pending changes were dropped for a removal) is
// skipped; so is a place whose entry was taken.
bool RecordChanges::take(RecordChangeEntry *entry) {
    std::lock_guard<std::mutex> guard(mutex_);
    while (!order_.empty()) {
        std::pair<void *, uint64_t> place = order_.front();
        order_.pop_front();
        auto found = entries_.find(place.first);
        if (found == entries_.end() || found->second.position != place.second) continue;
        *entry = found->second.entry;
        entries_.erase(found);
        return true;
    }
    return false;
}
