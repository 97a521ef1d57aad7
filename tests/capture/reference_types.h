// Types of capture_reference.idl as the sample renderer describes them, for the suites that
// decode samples Cyclone DDS serialized: the renderer's cross-check and the capture tests.
#pragma once

#include "capture_type.h"

namespace capture {

inline TypePtr of(TypeKind kind) { return primitive_type(kind); }

TypePtr point_type();
TypePtr reading_type();

}  // namespace capture
