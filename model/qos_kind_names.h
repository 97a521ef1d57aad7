// The names of the QoS policies' kinds, as the window and the snapshot show them.
#pragma once

#include <cstdint>

// Each returns "ERROR" for a number that is not a kind of its policy.
const char *reliability_kind_name(int32_t kind);  // numbered from 1
const char *history_kind_name(int32_t kind);
const char *durability_kind_name(int32_t kind);
const char *liveliness_kind_name(int32_t kind);
const char *destination_order_kind_name(int32_t kind);
const char *ownership_kind_name(int32_t kind);
const char *type_consistency_kind_name(int32_t kind);
