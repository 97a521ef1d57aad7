// The JSON type description the DDS library gives with a decoded capture (its format is in
// norvadds/capture.h) read into a CaptureType. The description comes from a peer's type, so every
// field is checked: a description either gives a type the decoder can walk, or one error that
// says where and why.
#pragma once

#include <string>
#include <string_view>

#include "capture_type.h"

namespace capture {

struct ParsedType {
    TypePtr type;       // null when there is an error
    std::string error;  // empty, or "<path>: <why>", e.g. members[2].type.element: unknown kind "wstring"
};

// Fields the format does not name are ignored, so that a later library's descriptions still read.
// Refused: invalid JSON; a missing or wrongly typed field; an unknown kind or extensibility;
// numbers out of their range (bounds and dimensions are 32-bit, member ids 28-bit, enumerator
// values and union labels within their type's width); an array without dimensions, with a
// dimension of 0, or of more than 2^31 elements in all; types nested more than 64 deep; more than
// 10000 members, cases, enumerators or labels in one type; a name, id, enumerator value or union
// label given twice in one type; a second default case; a union switching on a type that is not an
// integer, boolean, character, octet or enumeration.
ParsedType parse_type_description(std::string_view json);

}  // namespace capture
