// The base of every entity record: its key, whether it is alive, and the last validation
// report about it.
#pragma once

#include <string>

#include "entity_key.h"

class EntityInfo {
public:
    EntityInfo();
    explicit EntityInfo(const DDS_EntityKey_t *key);
    EntityInfo(const DDS_EntityKey_t *key, bool alive);

    void set_alive(bool alive) { alive_ = alive; }
    bool is_alive() const { return alive_; }
    void set_status_message(const std::string &message) { status_message_ = message; }
    const std::string &get_status_message() const { return status_message_; }
    // The record's own key, not a copy.
    DDS_EntityKey_t *get_entity_key() { return &key_; }
    const DDS_EntityKey_t *get_entity_key() const { return &key_; }

private:
    DDS_EntityKey_t key_;
    bool alive_;
    std::string status_message_;
};
