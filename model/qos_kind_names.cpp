/*
 * Maps each QoS policy's numeric kinds to their names through fixed tables. One shared lookup
 * checks the bounds for every policy, and each public function only picks its table and where the
 * table's numbering starts.
 */
#include "qos_kind_names.h"

#include <cstddef>

namespace {

// Returned for any number outside a table's range, so every function gives a printable string.
const char *const UNKNOWN_KIND = "ERROR";

const char *const RELIABILITY_KINDS[] = {"BEST_EFFORT", "RELIABLE"};
const char *const HISTORY_KINDS[] = {"KEEP_LAST", "KEEP_ALL"};
const char *const DURABILITY_KINDS[] = {"VOLATILE", "TRANSIENT_LOCAL", "TRANSIENT", "PERSISTENT"};
const char *const LIVELINESS_KINDS[] = {"AUTOMATIC", "MANUAL_BY_PARTICIPANT", "MANUAL_BY_TOPIC"};
const char *const DESTINATION_ORDER_KINDS[] = {"BY_RECEPTION_TIMESTAMP", "BY_SOURCE_TIMESTAMP"};
const char *const OWNERSHIP_KINDS[] = {"SHARED", "EXCLUSIVE"};
const char *const TYPE_CONSISTENCY_KINDS[] = {"DISALLOW_TYPE_COERCION", "ALLOW_TYPE_COERCION"};

// The name of a kind whose names are numbered from first.
template <size_t N>
const char *kind_name(int32_t kind, const char *const (&names)[N], int32_t first = 0) {
    // The subtraction runs only once kind >= first is known, so the unsigned cast cannot wrap. For
    // reliability (first 1), kind 0 is refused and kind 2 gives "RELIABLE".
    if (kind < first || static_cast<size_t>(kind - first) >= N) return UNKNOWN_KIND;
    return names[kind - first];
}

}  // namespace

// Reliability's table starts at 1, so kind 1 is BEST_EFFORT and kind 0 has no name.
const char *reliability_kind_name(int32_t kind) { return kind_name(kind, RELIABILITY_KINDS, 1); }
const char *history_kind_name(int32_t kind) { return kind_name(kind, HISTORY_KINDS); }
const char *durability_kind_name(int32_t kind) { return kind_name(kind, DURABILITY_KINDS); }
const char *liveliness_kind_name(int32_t kind) { return kind_name(kind, LIVELINESS_KINDS); }
const char *destination_order_kind_name(int32_t kind) { return kind_name(kind, DESTINATION_ORDER_KINDS); }
const char *ownership_kind_name(int32_t kind) { return kind_name(kind, OWNERSHIP_KINDS); }
const char *type_consistency_kind_name(int32_t kind) { return kind_name(kind, TYPE_CONSISTENCY_KINDS); }
