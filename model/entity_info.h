// The base of every entity record: its key, whether it is alive (and since when it is not), and
// the last validation report about it.
#pragma once

#include <chrono>
#include <string>

#include "entity_key.h"
#include "validation_report.h"

class EntityInfo {
public:
    using Clock = std::chrono::steady_clock;

    EntityInfo();
    explicit EntityInfo(const DDS_EntityKey_t *key);
    EntityInfo(const DDS_EntityKey_t *key, bool alive);

    // Turning not alive notes the time; staying not alive keeps it; turning alive clears it.
    void set_alive(bool alive);
    bool is_alive() const { return alive_; }
    // When the record stopped being alive (its creation, for one created not alive); the
    // epoch while it is alive.
    Clock::time_point not_alive_since() const { return not_alive_since_; }
    // Replaces the status message with a copy of the text.
    void set_status_message(const std::string &message);
    // Replaces the status message with a validation report, written out when it is read.
    void set_status_report(ValidationReport &&report);
    std::string get_status_message() const;
    // The failures of the last validation that failed; empty when none did.
    const ValidationReport &get_status_report() const { return status_report_; }
    // The record's own key, not a copy.
    DDS_EntityKey_t *get_entity_key() { return &key_; }
    const DDS_EntityKey_t *get_entity_key() const { return &key_; }

private:
    DDS_EntityKey_t key_;
    bool alive_;
    Clock::time_point not_alive_since_;
    // The status message is either a plain text or a report.
    std::string status_message_;
    ValidationReport status_report_;
};
