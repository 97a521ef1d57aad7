// The findings of validation as JSON: per endpoint, and once for the whole domain.
#pragma once

#include <nlohmann/json.hpp>

#include "entity_info.h"
#include "orrery_monitor.h"

// Rule name of a failed type check, beside the RxO rules' names ("Reliability", ...).
extern const char *const TYPE_CONSISTENCY_RULE;

// One entry per rule the endpoint's last failed validation broke: the rule's name and the key
// of the other endpoint, as its status message names them. Empty when none failed.
nlohmann::ordered_json findings_json(const EntityInfo &endpoint);

// Every incompatible writer/reader pair with the rules it fails, and every topic whose
// endpoints disagree on the type, each once and in key order. The caller holds the monitor's
// lock.
nlohmann::ordered_json findings_summary_json(const orrery_monitor &monitor);
