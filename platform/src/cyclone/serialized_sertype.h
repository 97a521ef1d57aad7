// A Cyclone DDS type whose samples stay as they came from the network: the serialized bytes,
// encapsulation header first, never parsed. It announces no type information, so Cyclone
// matches it with writers by type name alone, whatever layout they use under that name. Keyed
// or keyless as the writers' topic is (Cyclone matches only alike), its samples are all of one
// instance. They are read with dds_takecdr and their bytes with serialized_bytes.
#pragma once

#include <dds/dds.h>
#include <dds/ddsi/ddsi_serdata.h>
#include <dds/ddsi/ddsi_sertype.h>

#include <cstddef>

namespace norvadds {

// A new sertype for type_name, to hand to dds_create_topic_sertype (which takes it over). Its
// samples keep at most max_length bytes: a longer one keeps only its length.
ddsi_sertype *create_serialized_sertype(const char *type_name, size_t max_length, bool keyed = false);

// What one sample taken from a reader of that type holds: data is NULL for a sample without
// data (a key, a disposal) and for one longer than the sertype keeps.
struct SerializedBytes {
    const unsigned char *data;
    size_t length;  // as it came, even when too long to be kept
};
SerializedBytes serialized_bytes(const ddsi_serdata *sample);

}  // namespace norvadds
