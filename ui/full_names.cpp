/*
 * Expands a possibly shortened topic or type name through the DDS library, then makes it valid
 * UTF-8.
 */
#include "full_names.h"

#include <cstring>

#include <norvadds/full_names.h>

#include "tree_rows.h"

std::string full_name_text(const std::string &name) { return valid_utf8(norvadds_full_name(name.c_str())); }

std::string full_name_text(const char (&name)[ENTITY_NAME_SIZE]) {
    return full_name_text(std::string(name, strnlen(name, ENTITY_NAME_SIZE)));
}
