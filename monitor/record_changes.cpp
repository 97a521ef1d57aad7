#include "record_changes.h"

bool RecordChanges::add(DomainParticipantInfo *participant, unsigned changes) {
    return add(RecordKind::participant, participant, changes);
}

bool RecordChanges::add(DataWriterInfo *writer, unsigned changes) { return add(RecordKind::writer, writer, changes); }

bool RecordChanges::add(DataReaderInfo *reader, unsigned changes) { return add(RecordKind::reader, reader, changes); }

bool RecordChanges::add(RecordKind kind, void *record, unsigned changes) {
    std::lock_guard<std::mutex> guard(mutex_);
    bool was_empty = order_.empty();
    auto inserted = entries_.emplace(record, RecordChangeEntry{kind, record, changes});
    if (inserted.second)
        order_.push_back(record);
    else
        inserted.first->second.changes |= changes;
    return was_empty;
}

bool RecordChanges::take(RecordChangeEntry *entry) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (order_.empty()) return false;
    auto found = entries_.find(order_.front());
    *entry = found->second;
    entries_.erase(found);
    order_.pop_front();
    return true;
}
