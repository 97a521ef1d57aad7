// Registries of records keyed by entity key. A registry owns its records: they are deleted with
// the registry, or released to the caller when they leave (the retention sweep). Not locked:
// callers hold the monitor's lock.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "bounded_text.h"
#include "entity_key.h"

template <typename Record>
class EntityRegistry {
public:
    EntityRegistry() = default;
    ~EntityRegistry() {
        for (auto &entry : records_) delete entry.second;
    }
    EntityRegistry(const EntityRegistry &) = delete;
    EntityRegistry &operator=(const EntityRegistry &) = delete;

    // The record under key, or nullptr. Never creates an entry.
    Record *find(const DDS_EntityKey_t &key) const {
        auto found = records_.find(key);
        return found == records_.end() ? nullptr : found->second;
    }
    // Takes ownership of a new record, registered under its own key (not yet registered).
    void insert(Record *record) {
        records_.emplace(*record->get_entity_key(), record);
        ++generation_;
    }
    // Takes a registered record out of the registry; the caller owns it from then on.
    void release(Record *record) {
        records_.erase(*record->get_entity_key());
        ++generation_;
    }
    // Visits every record, in no particular order.
    template <typename Visit>
    void walk(Visit visit) const {
        for (const auto &entry : records_) visit(entry.second);
    }
    bool empty() const { return records_.empty(); }
    size_t size() const { return records_.size(); }
    // Changes whenever a record is inserted or released.
    uint64_t generation() const { return generation_; }

private:
    std::unordered_map<DDS_EntityKey_t, Record *, EntityKeyHash, EntityKeyEqual> records_;
    uint64_t generation_ = 0;
};

// Writers or readers, also indexed by topic and type name so that validation visits only the
// records it compares.
template <typename Record>
class EndpointRegistry : public EntityRegistry<Record> {
public:
    void insert(Record *record) {
        EntityRegistry<Record>::insert(record);
        std::string key = topic_key(record->topic_name, record->type_name);
        topic_of_[record] = key;
        by_topic_[key].push_back(record);
    }
    void release(Record *record) {
        EntityRegistry<Record>::release(record);
        auto topic = topic_of_.find(record);
        leave_bucket(record, topic->second);
        topic_of_.erase(topic);
    }
    // To be called after every update that may have changed the record's names.
    void reindex(Record *record) {
        std::string &current = topic_of_[record];
        std::string now = topic_key(record->topic_name, record->type_name);
        if (current == now) return;
        leave_bucket(record, current);
        current = now;
        by_topic_[now].push_back(record);
    }
    // Visits the records on exactly this topic and type (names compared on at most 256
    // characters), in the order they were registered.
    template <typename Visit>
    void walk_topic(const char *topic_name, const char *type_name, Visit visit) const {
        auto bucket = by_topic_.find(topic_key(topic_name, type_name));
        if (bucket == by_topic_.end()) return;
        for (Record *record : bucket->second) visit(record);
    }

private:
    void leave_bucket(Record *record, const std::string &key) {
        std::vector<Record *> &bucket = by_topic_[key];
        bucket.erase(std::find(bucket.begin(), bucket.end(), record));
        if (bucket.empty()) by_topic_.erase(key);
    }
    static std::string topic_key(const char *topic_name, const char *type_name) {
        std::string key(topic_name, strnlen(topic_name, ENTITY_NAME_SIZE));
        key.push_back('\0');
        return key.append(type_name, strnlen(type_name, ENTITY_NAME_SIZE));
    }

    std::unordered_map<std::string, std::vector<Record *>> by_topic_;
    std::unordered_map<const Record *, std::string> topic_of_;
};
