// A discovered type as the capture header's JSON type description, built from its complete
// XTypes type objects: aliases resolved, a base structure's members first, every bound, member
// id, key flag, enumerator and union label kept. Types the description cannot express (wide
// characters and strings, 128-bit floats, bitmasks, bitsets, maps, optional members, recursive
// types) give a reason naming what is not supported.
#pragma once

#include <dds/dds.h>

#include <string>

namespace norvadds {

struct TypeDescription {
    std::string json;    // empty on failure
    std::string reason;  // why there is none
};

// Type objects not yet known to the participant are looked up, each within timeout.
TypeDescription describe_type(dds_entity_t cyclone_participant, const dds_typeinfo_t &information,
                              dds_duration_t timeout);

}  // namespace norvadds
