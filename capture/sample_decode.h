// One captured sample's serialized bytes (CDR with its encapsulation header) decoded against its
// type into a small tree of values, which sample_render.h turns into the page's lines and JSON.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "capture_type.h"

namespace capture {

struct Field;

struct Value {
    enum class Kind {
        Boolean, Signed, Unsigned, Float32, Float64, Char, String, Enumerator, UnknownEnumerator, Octets,
        Structure, List
    };
    Kind kind = Kind::Structure;
    int64_t integer = 0;           // Boolean, Signed, Enumerator, UnknownEnumerator
    uint64_t unsigned_integer = 0; // Unsigned
    double real = 0;               // Float32, Float64
    std::string text;              // Char and String bytes as sent; an Enumerator's name
    std::vector<uint8_t> octets;   // Octets: sequences and arrays of octet or uint8
    std::vector<Field> fields;     // Structure, in the order the sample gave them; a union's are
                                   // "discriminator" and the member it selects, if any
    std::vector<Value> items;      // List: sequences and arrays (one level a dimension)
    uint64_t more = 0;             // List and Octets: elements cut after the limit
};

struct Field {
    std::string name;
    bool key = false;
    Value value;
};

struct DecodeLimits {
    size_t max_items = 100;       // elements kept of a sequence or array
    size_t max_octets = 256;      // bytes kept of an octet sequence or array
    size_t max_depth = 32;        // nested structures, sequences and arrays
    size_t max_values = 1000000;  // values decoded in one sample, kept or not
};

struct DecodedSample {
    Value root;
    std::string error;  // empty, or where and why decoding stopped; root holds what came before
};

// Never reads outside [data, data + size). Encapsulations: CDR and PL_CDR (XCDR1), CDR2, D_CDR2 and
// PL_CDR2 (XCDR2), either byte order; the type's extensibility decides the members' layout.
// Unions may be final or appendable.
DecodedSample decode_sample(const CaptureType &type, const uint8_t *data, size_t size,
                            const DecodeLimits &limits = {});

}  // namespace capture
