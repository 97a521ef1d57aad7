#include "full_names.h"

#include <cstring>

#include <norvadds/full_names.h>

#include "tree_rows.h"

std::string full_name_text(const char (&name)[ENTITY_NAME_SIZE]) {
    const std::string terminated(name, strnlen(name, ENTITY_NAME_SIZE));
    return valid_utf8(norvadds_full_name(terminated.c_str()));
}
