// The text form of a record: "<kind>(<key text>)".
#pragma once

#include <string>

#include "entity_key.h"

std::string record_text(const char *kind, const DDS_EntityKey_t *key);
