// Policy kinds a Cyclone DDS peer announces as numbers that are none of the kinds: the policy
// keeps its DDS default instead of taking an undefined value.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "cyclone/qos_conversion.h"
#include "test_support.h"

namespace {

// announce writes a kind number through the Cyclone DDS setter, read converts the QoS with the
// library's reader and returns the kind as an int, and default_kind is what read must give when
// the number is none of the enumerators.
struct Case {
    const char *policy;
    std::function<void(dds_qos_t *, int)> announce;  // sets the policy with that kind number
    std::function<int(const dds_qos_t *)> read;      // the kind the library reads back
    int default_kind;
};

// Lets gtest name the failing parameter by its policy instead of printing the bytes of the
// std::function members.
void PrintTo(const Case &c, std::ostream *out) { *out << c.policy; }

// The setters take the enum type, so the cast is what lets a number outside the enumerators reach
// them.
template <typename Kind>
Kind as_kind(int number) {
    return static_cast<Kind>(number);
}

// One row for each policy that has a kind; for durability_service only the history kind varies,
// with cleanup delay 0 and depth and limits 1.
const Case kCases[] = {
    {"durability", [](dds_qos_t *q, int n) { dds_qset_durability(q, as_kind<dds_durability_kind_t>(n)); },
     [](const dds_qos_t *q) { dds_DurabilityQosPolicy p; norvadds::read_durability(q, p); return int(p.kind); },
     dds_VOLATILE_DURABILITY_QOS},
    {"durability_service_history",
     [](dds_qos_t *q, int n) { dds_qset_durability_service(q, 0, as_kind<dds_history_kind_t>(n), 1, 1, 1, 1); },
     [](const dds_qos_t *q) { dds_DurabilityServiceQosPolicy p; norvadds::read_durability_service(q, p); return int(p.history_kind); },
     dds_KEEP_LAST_HISTORY_QOS},
    {"liveliness", [](dds_qos_t *q, int n) { dds_qset_liveliness(q, as_kind<dds_liveliness_kind_t>(n), 0); },
     [](const dds_qos_t *q) { dds_LivelinessQosPolicy p; norvadds::read_liveliness(q, p); return int(p.kind); },
     dds_AUTOMATIC_LIVELINESS_QOS},
    {"reliability", [](dds_qos_t *q, int n) { dds_qset_reliability(q, as_kind<dds_reliability_kind_t>(n), 0); },
     [](const dds_qos_t *q) {
         dds_ReliabilityQosPolicy p;
         // This reader takes its default as an argument; best effort is passed and also expected,
         // so an unknown kind must fall back to exactly that value.
         norvadds::read_reliability(q, dds_BEST_EFFORT_RELIABILITY_QOS, p);
         return int(p.kind);
     },
     dds_BEST_EFFORT_RELIABILITY_QOS},
    {"ownership", [](dds_qos_t *q, int n) { dds_qset_ownership(q, as_kind<dds_ownership_kind_t>(n)); },
     [](const dds_qos_t *q) { dds_OwnershipQosPolicy p; norvadds::read_ownership(q, p); return int(p.kind); },
     dds_SHARED_OWNERSHIP_QOS},
    {"destination_order",
     [](dds_qos_t *q, int n) { dds_qset_destination_order(q, as_kind<dds_destination_order_kind_t>(n)); },
     [](const dds_qos_t *q) { dds_DestinationOrderQosPolicy p; norvadds::read_destination_order(q, p); return int(p.kind); },
     dds_BY_RECEPTION_TIMESTAMP_DESTINATIONORDER_QOS},
    {"presentation",
     [](dds_qos_t *q, int n) { dds_qset_presentation(q, as_kind<dds_presentation_access_scope_kind_t>(n), false, false); },
     [](const dds_qos_t *q) { dds_PresentationQosPolicy p; norvadds::read_presentation(q, p); return int(p.access_scope); },
     dds_INSTANCE_PRESENTATION_QOS},
    {"type_consistency",
     [](dds_qos_t *q, int n) {
         // Only the kind is under test; the remaining flags are all false.
         dds_qset_type_consistency(q, as_kind<dds_type_consistency_kind_t>(n), false, false, false, false, false);
     },
     [](const dds_qos_t *q) {
         dds_TypeConsistencyEnforcementQosPolicy p;
         norvadds::read_type_consistency(q, p);
         return int(p.kind);
     },
     dds_ALLOW_TYPE_COERCION},
};

class UnknownKind : public ::testing::TestWithParam<Case> {};

TEST_P(UnknownKind, KeepsTheDefault) {
    const Case &c = GetParam();
    // Three numbers that are no enumerator: a negative one, a small one above every kind, and a
    // large one; each gets a fresh QoS so no earlier setting stays behind.
    for (int number : {-2, 9, 1 << 20}) {
        dds_qos_t *qos = dds_create_qos();
        c.announce(qos, number);
        // The message names the policy and the number, since three numbers share one parameter.
        EXPECT_EQ(c.read(qos), c.default_kind) << c.policy << " kind " << number;
        dds_delete_qos(qos);
    }
}

// Test names come from the policy label, so each policy is reported on its own.
INSTANTIATE_TEST_SUITE_P(Policies, UnknownKind, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             return test_support::test_name_of(info.param.policy);
                         });

}  // namespace
