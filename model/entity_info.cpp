/*
 * Tracks a record's key, liveness and status text. The alive flag and the time it turned not alive
 * change together in set_alive, and the status is held either as plain text or as a report, each
 * setter clearing the other.
 */
#include "entity_info.h"

EntityInfo::EntityInfo() : EntityInfo(nullptr, false) {}

EntityInfo::EntityInfo(const DDS_EntityKey_t *key) : EntityInfo(key, false) {}

// A null key gives a value-initialized key; a record made not alive counts as not alive since its
// creation.
EntityInfo::EntityInfo(const DDS_EntityKey_t *key, bool alive)
    : key_(key != nullptr ? *key : DDS_EntityKey_t{}), alive_(alive),
      not_alive_since_(alive ? Clock::time_point() : Clock::now()) {}

void EntityInfo::set_alive(bool alive) {
    if (alive)
        not_alive_since_ = Clock::time_point();
    else if (alive_)
        not_alive_since_ = Clock::now();
    alive_ = alive;
}

void EntityInfo::set_status_message(const std::string &message) {
    status_message_ = message;
    status_report_ = ValidationReport();
}

void EntityInfo::set_status_report(ValidationReport &&report) {
    status_message_.clear();
    status_report_ = std::move(report);
}

std::string EntityInfo::get_status_message() const {
    // A non-empty report wins, its text built only when read.
    return status_report_.empty() ? status_message_ : status_report_.text();
}
