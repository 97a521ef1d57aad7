#include "entity_info.h"

EntityInfo::EntityInfo() : key_{}, alive_(false) {}

EntityInfo::EntityInfo(const DDS_EntityKey_t *key) : key_(*key), alive_(false) {}

EntityInfo::EntityInfo(const DDS_EntityKey_t *key, bool alive) : key_(*key), alive_(alive) {}

void EntityInfo::set_status_message(const std::string &message) {
    status_message_ = message;
    status_report_ = ValidationReport();
}

void EntityInfo::set_status_report(ValidationReport &&report) {
    status_message_.clear();
    status_report_ = std::move(report);
}

std::string EntityInfo::get_status_message() const {
    return status_report_.empty() ? status_message_ : status_report_.text();
}
