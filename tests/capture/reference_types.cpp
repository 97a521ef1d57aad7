/*
 * Builds the Point and Reading descriptions. Reading nests Point both directly and as the element
 * of a sequence, and only its id member has the key flag set, which the renderer shows as "(key)".
 */
#include "reference_types.h"

namespace capture {

TypePtr point_type() {
    return structure_type("Point", Extensibility::Final, {{"x", of(TypeKind::Float64)}, {"y", of(TypeKind::Float64)}});
}

TypePtr reading_type() {
    return structure_type(
        "Reading", Extensibility::Final,
        {{"id", of(TypeKind::Int32), true},
         {"mark", of(TypeKind::Char)},
         {"position", point_type()},
         {"track", sequence_type(point_type())},
         {"label", string_type()},
         {"color", enumeration_type("Color", {{"RED", 0}, {"GREEN", 1}, {"BLUE", 2}})},
         {"stamp", of(TypeKind::Int64)},
         {"counter", of(TypeKind::UInt64)},
         {"ratio", of(TypeKind::Float32)},
         {"payload", sequence_type(of(TypeKind::Octet))},
         {"grid", array_type(of(TypeKind::Int16), {2, 3})},
         {"ok", of(TypeKind::Boolean)}});
}

}  // namespace capture
