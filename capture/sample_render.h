// A decoded sample as the Data Capture page shows it (indented "field: value" lines) and as one
// JSON object (the --capture lines), and raw bytes as a hex dump for writers without a type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sample_decode.h"

namespace capture {

// Nested structures and lists of structures or lists go two spaces deeper; lists of scalars stay on
// one line ("[1, 2, … 3 more]"); octets are hex ("0a ff … 3 more"); strings and characters quoted
// with escapes (\n, \", \x1f, and \xNN for each byte that is not well-formed UTF-8); enumerators
// by name, or "7 (no enumerator)"; key members marked "(key)". A decoding error ends the lines
// with "⚠ " and the error. Names from the type are escaped as strings are, so every line is one
// line of valid UTF-8.
std::vector<std::string> render_lines(const DecodedSample &sample);

// Structures as objects in their members' order, lists as arrays, 64-bit integers exact, floats as
// numbers (NaN and infinities as the strings "NaN", "Infinity", "-Infinity"), enumerators by name
// (an unknown value as its number), octets as one hex string ("0aff", a cut one ending "… 3 more"),
// strings, enumerators and member names with each byte that is not well-formed UTF-8 replaced by
// U+FFFD. A cut list ends with
// the object {"more": N}. The decoding error, if any, is not in it: it is the sample's error.
nlohmann::ordered_json render_json(const Value &value);

// The bytes as two lower-case hexadecimal digits each, with no separator.
std::string hex_text(const uint8_t *data, size_t size);

// Lines of 16 bytes: offset, hex, and the printable ASCII characters ('.' for the others).
std::vector<std::string> hex_dump(const uint8_t *data, size_t size);

}  // namespace capture
