// The full text of a record's topic or type name. The DDS library delivers a name too long for
// the record's 256-byte field shortened; the views show its full text where there is room for it
// (tooltips).
#pragma once

#include <string>

#include "bounded_text.h"

// The full name behind a topic or type name as a view shows it, as valid UTF-8; the name itself
// when it was never shortened.
std::string full_name_text(const std::string &name);

// The full name behind a topic or type name of a record (which may fill its array without a
// terminator), as valid UTF-8; the name itself when it was never shortened.
std::string full_name_text(const char (&name)[ENTITY_NAME_SIZE]);
