// Validation through the running monitor: a table of writer/reader QoS pairs against the
// report text, the type check, and the re-validation of counterparts.
#include <algorithm>
#include <functional>
#include <map>

#include "../monitor/monitor_fixture.h"
#include "validator.h"

using namespace monitor_test;

namespace {

using Callbacks = std::vector<Callback>;

// Formats a key the way the monitor prints it; the buffer holds ENTITY_KEY_TEXT_LENGTH characters
// plus the terminator.
std::string key_text(const DDS_EntityKey_t &key) {
    char text[ENTITY_KEY_TEXT_LENGTH + 1];
    entity_key_tostr(&key, text);
    return text;
}

// The message of one failed rule, as the monitor writes it.
std::string rule_message(const std::string &rule, const DDS_EntityKey_t &writer, const DDS_EntityKey_t &reader) {
    // Maps each rule name used in PairCase::failed_rules to the monitor's text for that rule. The
    // "%s" marks where the key block goes. An unknown name makes at() throw, which fails the test
    // rather than building a wrong expectation.
    static const std::map<std::string, std::string> policies = {
        {"reliability", "Reliability QoS\n%s  - offered->reliability.kind >= requested->reliability.kind\n"},
        {"liveliness",
         "Liveliness QoS\n%s  - offered->liveliness.lease_duration <= requested->liveliness.lease_duration\n"
         "  - offered->liveliness.kind >= requested->liveliness.kind\n"},
        {"deadline", "Deadline QoS\n%s  - offered->deadline.period <= requested->deadline.period\n"},
        {"latency_budget",
         "LatencyBudget QoS\n%s  - offered->latency_budget.duration <= requested->latency_budget.duration\n"},
        {"destination_order",
         "DestinationOrder QoS\n%s  - offered->destination_order.kind >= requested->destination_order.kind\n"},
        {"ownership", "Ownership QoS\n%s  - offered->ownership.kind == requested->ownership.kind\n"},
        {"durability", "Durability QoS\n%s  - offered->durability.kind >= requested->durability.kind\n"},
    };
    // Every rule message ends with an extra blank line, so concatenated messages stay separated.
    std::string text = "Cannot pass RxO test on " + policies.at(rule) + "\n";
    std::string keys = "  offered: " + key_text(writer) + "\n  requested: " + key_text(reader) + "\n  RxO rule:\n";
    // Only the first "%s" is replaced. For reliability the result reads "Cannot pass RxO test on
    // Reliability QoS", then the offered and requested keys, "  RxO rule:", the rule line and a
    // blank line.
    return text.replace(text.find("%s"), 2, keys);
}

// One row of the parameterized table: mutators applied to the default publication and
// subscription, plus the rules expected to fail, in the order the monitor reports them.
struct PairCase {
    const char *name;
    std::function<void(dds_PublicationBuiltinTopicData &)> offer;
    std::function<void(dds_SubscriptionBuiltinTopicData &)> request;
    std::vector<std::string> failed_rules;
};

// Lets gtest print a parameter by its name instead of dumping the bytes of the std::function
// members.
void PrintTo(const PairCase &c, std::ostream *out) { *out << c.name; }

// Both sides start RELIABLE, VOLATILE, AUTOMATIC, zero durations, SHARED, by reception.
std::vector<PairCase> pair_cases() {
    using W = dds_PublicationBuiltinTopicData;
    using R = dds_SubscriptionBuiltinTopicData;
    // The expectations show that 5 s and 4.9 s offered against 4 s pass the deadline rule while 6
    // s fails. An offered infinite lease against 10 s fails liveliness, while the reverse passes.
    return {
        {"equal QoS", [](W &) {}, [](R &) {}, {}},
        {"best effort against reliable", [](W &w) { w.reliability.kind = 1; }, [](R &r) { r.reliability.kind = 2; },
         {"reliability"}},
        {"reliable against best effort", [](W &w) { w.reliability.kind = 2; }, [](R &r) { r.reliability.kind = 1; }, {}},
        {"volatile against transient local", [](W &w) { w.durability.kind = 0; }, [](R &r) { r.durability.kind = 1; },
         {"durability"}},
        {"automatic against manual by topic", [](W &w) { w.liveliness.kind = 0; }, [](R &r) { r.liveliness.kind = 2; },
         {"liveliness"}},
        {"by reception against by source", [](W &w) { w.destination_order.kind = 0; },
         [](R &r) { r.destination_order.kind = 1; }, {"destination_order"}},
        {"shared against exclusive", [](W &w) { w.ownership.kind = 0; }, [](R &r) { r.ownership.kind = 1; },
         {"ownership"}},
        {"exclusive against shared", [](W &w) { w.ownership.kind = 1; }, [](R &r) { r.ownership.kind = 0; },
         {"ownership"}},
        {"reliability and ownership in rule order", [](W &w) { w.reliability.kind = 1, w.ownership.kind = 1; },
         [](R &r) { r.reliability.kind = 2; }, {"reliability", "ownership"}},
        {"deadline 5 s against 4 s", [](W &w) { w.deadline.period = {5, 0}; }, [](R &r) { r.deadline.period = {4, 0}; }, {}},
        {"deadline 6 s against 4 s", [](W &w) { w.deadline.period = {6, 0}; }, [](R &r) { r.deadline.period = {4, 0}; },
         {"deadline"}},
        {"deadline 4.9 s against 4.0 s", [](W &w) { w.deadline.period = {4, 900000000}; },
         [](R &r) { r.deadline.period = {4, 0}; }, {}},
        {"latency 3 s against 1 s", [](W &w) { w.latency_budget.duration = {3, 0}; },
         [](R &r) { r.latency_budget.duration = {1, 0}; }, {"latency_budget"}},
        {"infinite lease against 10 s", [](W &w) { w.liveliness.lease_duration = {0x7fffffff, 0x7fffffff}; },
         [](R &r) { r.liveliness.lease_duration = {10, 0}; }, {"liveliness"}},
        {"10 s lease against infinite", [](W &w) { w.liveliness.lease_duration = {10, 0}; },
         [](R &r) { r.liveliness.lease_duration = {0x7fffffff, 0x7fffffff}; }, {}},
        {"every rule at once",
         [](W &w) {
             // The comma operator chains several assignments in one statement. The writer weakens
             // reliability and ownership and lengthens each duration. The reader, whose durations
             // stay zero, raises destination order and durability.
             w.reliability.kind = 1, w.liveliness.lease_duration = {9, 0}, w.deadline.period = {9, 0};
             w.latency_budget.duration = {9, 0}, w.ownership.kind = 1;
         },
         [](R &r) { r.destination_order.kind = 1, r.durability.kind = 3; },
         {"reliability", "liveliness", "deadline", "latency_budget", "destination_order", "ownership", "durability"}},
    };
}

// Combines the running-monitor fixture with a PairCase parameter.
class RxoRules : public MonitorTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(RxoRules, ReportEveryFailedRuleOnBothRecords) {
    const PairCase &c = GetParam();
    dds_PublicationBuiltinTopicData offered = publication("t", "T");
    dds_SubscriptionBuiltinTopicData requested = subscription("t", "T");
    // subscription() starts best effort, so it is raised here to match the reliable publication,
    // making "equal QoS" truly equal.
    requested.reliability.kind = dds_RELIABLE_RELIABILITY_QOS;
    c.offer(offered);
    c.request(requested);
    DDS_EntityKey_t w = writer_key(1, 1);
    DDS_EntityKey_t r = reader_key(2, 1);
    // The writer is injected and flushed before the reader, so the reader's arrival is what pairs
    // the two.
    inject_writer(w, offered);
    flush();
    inject_reader(r, requested);
    flush();

    std::string expected;
    // The expected report is the failed rules' messages concatenated in table order; an empty list
    // expects an empty report.
    for (const std::string &rule : c.failed_rules) expected += rule_message(rule, w, r);
    EXPECT_EQ(writer(w)->get_status_message(), expected);
    // The same text is expected on both records, since both halves of the pair get the report.
    EXPECT_EQ(reader(r)->get_status_message(), expected);
    EXPECT_EQ(writer(w)->incompatible_qos, !c.failed_rules.empty());
    EXPECT_EQ(reader(r)->incompatible_qos, !c.failed_rules.empty());
    // A QoS mismatch alone must not set the type flag.
    EXPECT_FALSE(writer(w)->inconsistent_topic);
}

// test_support::test_name_of turns each case name into a legal gtest name.
INSTANTIATE_TEST_SUITE_P(Pairs, RxoRules, ::testing::ValuesIn(pair_cases()), [](const auto &info) { return test_support::test_name_of(info.param.name); });

// The description points at the caller's topic and type arrays, which must stay alive while it is
// injected. The hash byte goes last, so it prints as "...0011".
DDSMonitoring_DataWriterDescription hashed_writer(char *topic, char *type, uint8_t hash) {
    DDSMonitoring_DataWriterDescription desc{};
    desc.topic_name = topic;
    desc.type_name = type;
    desc.typehash[15] = hash;
    desc.qos.reliability.kind = dds_RELIABLE_RELIABILITY_QOS;
    return desc;
}

// The hash byte goes first, so it prints as "22000...". A null meta leaves no metastring.
DDSMonitoring_DataReaderDescription hashed_reader(char *topic, char *type, uint8_t hash, char *meta) {
    DDSMonitoring_DataReaderDescription desc{};
    desc.topic_name = topic;
    desc.type_name = type;
    desc.typehash[0] = hash;
    desc.metastring = meta;
    desc.qos.reliability.kind = dds_RELIABLE_RELIABILITY_QOS;
    return desc;
}

TEST_F(MonitorTest, DifferentTypeHashesMakeAnInconsistentTopic) {
    char topic[] = "t";
    char type[] = "T";
    char meta[] = "struct T { long x; };";
    DDS_EntityKey_t w = writer_key(1, 1);
    DDS_EntityKey_t r = reader_key(2, 1);
    // Writer first, then reader, so the reader's description triggers the type check against the
    // writer.
    inject_writer_description(w, hashed_writer(topic, type, 0x11));
    flush();
    inject_reader_description(r, hashed_reader(topic, type, 0x22, meta));
    flush();

    EXPECT_TRUE(writer(w)->inconsistent_topic);
    // A type clash sets only inconsistent_topic, not incompatible_qos.
    EXPECT_FALSE(writer(w)->incompatible_qos);
    // Each record reports the other side's id, hash and metastring. The writer description has no
    // metastring, so the reader's report shows it empty.
    EXPECT_EQ(writer(w)->get_status_message(),
              "Cannot pass type check!\n  Entity:\n    EntityId: " + key_text(r) +
                  "\n    typehash: 22000000000000000000000000000000\n    metastring: struct T { long x; };\n\n");
    EXPECT_EQ(reader(r)->get_status_message(),
              "Cannot pass type check!\n  Entity:\n    EntityId: " + key_text(w) +
                  "\n    typehash: 00000000000000000000000000000011\n    metastring: \n\n");
}

// Reader 2,1 matches the type but carries no hash byte and no metastring. Reader 2,2 names type U,
// so neither is compared with the writer.
TEST_F(MonitorTest, AnUndescribedTypeOrAnotherTypeNameIsNeverChecked) {
    char topic[] = "t";
    char type[] = "T";
    char other_type[] = "U";
    inject_writer_description(writer_key(1, 1), hashed_writer(topic, type, 0x11));
    inject_reader_description(reader_key(2, 1), hashed_reader(topic, type, 0, nullptr));
    DDSMonitoring_DataReaderDescription clash = hashed_reader(topic, other_type, 0x22, nullptr);
    clash.qos.reliability.kind = 3;  // would fail reliability too, were it compared
    inject_reader_description(reader_key(2, 2), clash);
    // One flush after all three injections; nothing is reported on either record.
    flush();
    EXPECT_FALSE(writer(writer_key(1, 1))->inconsistent_topic);
    EXPECT_FALSE(writer(writer_key(1, 1))->incompatible_qos);
    EXPECT_EQ(writer(writer_key(1, 1))->get_status_message(), "");
    EXPECT_EQ(reader(reader_key(2, 2))->get_status_message(), "");
}

// Two well-formed hashes that differ, used to make or avoid a clash.
const std::string ROS_HASH_A = "RIHS01_" + std::string(64, 'a');
const std::string ROS_HASH_B = "RIHS01_" + std::string(64, 'b');

// A ROS 2 endpoint on topic and type whose user data holds the text.
void inject_ros_endpoints(const char *topic, const DDS_EntityKey_t &w, const char *writer_type,
                          const std::string &writer_user_data, const DDS_EntityKey_t &r, const char *reader_type,
                          const std::string &reader_user_data) {
    // Injects both endpoints without flushing, so the caller must flush before checking.
    // set_user_data cuts text longer than the value array.
    dds_PublicationBuiltinTopicData offered = publication(topic, writer_type);
    set_user_data(&offered.user_data, writer_user_data.c_str());
    dds_SubscriptionBuiltinTopicData requested = subscription(topic, reader_type);
    set_user_data(&requested.user_data, reader_user_data.c_str());
    inject_writer(w, offered);
    inject_reader(r, requested);
}

TEST_F(MonitorTest, DifferentRosTypeHashesMakeAnInconsistentTopic) {
    DDS_EntityKey_t w = writer_key(1, 1);
    DDS_EntityKey_t r = reader_key(2, 1);
    // The reader's hash follows an "enclave" item, so the typehash item must be found wherever it
    // sits in the user data.
    inject_ros_endpoints("rt/chatter", w, "std_msgs::msg::dds_::String_", "typehash=" + ROS_HASH_A + ";", r,
                         "std_msgs::msg::dds_::String_", "enclave=/;typehash=" + ROS_HASH_B + ";");
    flush();

    EXPECT_TRUE(writer(w)->inconsistent_topic);
    EXPECT_TRUE(reader(r)->inconsistent_topic);
    EXPECT_FALSE(writer(w)->incompatible_qos);
    // A ROS hash report carries the other side's full RIHS01 text and no metastring line.
    EXPECT_EQ(writer(w)->get_status_message(),
              "Cannot pass type check!\n  Entity:\n    EntityId: " + key_text(r) + "\n    typehash: " + ROS_HASH_B +
                  "\n\n");
    EXPECT_EQ(reader(r)->get_status_message(),
              "Cannot pass type check!\n  Entity:\n    EntityId: " + key_text(w) + "\n    typehash: " + ROS_HASH_A +
                  "\n\n");
}

// "equal" holds because the uppercase hash is lowercased before comparing. A 63-digit hash parses
// to nothing, so it is treated like a missing one. A different type name skips the check.
TEST_F(MonitorTest, RosTypeHashesThatAgreeOrAreMissingOrMalformedOrOfAnotherTypeAreNoClash) {
    const std::string upper_a = "RIHS01_" + std::string(64, 'A');
    const struct {
        const char *topic;
        std::string writer_user_data, reader_user_data;
        const char *reader_type;
    } cases[] = {
        {"equal", "typehash=" + ROS_HASH_A + ";", "typehash=" + upper_a + ";", "T"},
        {"one side without", "typehash=" + ROS_HASH_A + ";", "enclave=/;", "T"},
        {"one side malformed", "typehash=" + ROS_HASH_A + ";", "typehash=" + ROS_HASH_B.substr(1) + ";", "T"},
        {"another type name", "typehash=" + ROS_HASH_A + ";", "typehash=" + ROS_HASH_B + ";", "U"},
    };
    // Each case gets new keys and its own topic (the case name), so endpoints from earlier cases
    // never pair with later ones.
    uint8_t index = 1;
    for (const auto &c : cases) {
        DDS_EntityKey_t w = writer_key(3, index), r = reader_key(4, index);
        ++index;
        inject_ros_endpoints(c.topic, w, "T", c.writer_user_data, r, c.reader_type, c.reader_user_data);
        flush();
        EXPECT_FALSE(writer(w)->inconsistent_topic) << c.topic;
        EXPECT_FALSE(reader(r)->inconsistent_topic) << c.topic;
        EXPECT_EQ(reader(r)->get_status_message(), "") << c.topic;
    }
}

TEST_F(MonitorTest, ANewReaderFailingTwoWritersRevalidatesEachWithOneCallback) {
    // Both writers are best effort and flushed before the reader exists; take() then drops the
    // callbacks from that setup.
    dds_PublicationBuiltinTopicData weak = publication("t", "T");
    weak.reliability.kind = dds_BEST_EFFORT_RELIABILITY_QOS;
    DDS_EntityKey_t w1 = writer_key(1, 1), w2 = writer_key(1, 2), r = reader_key(2, 1);
    inject_writer(w1, weak);
    inject_writer(w2, weak);
    flush();
    CallbackLog::take();

    dds_SubscriptionBuiltinTopicData strict = subscription("t", "T");
    strict.reliability.kind = dds_RELIABLE_RELIABILITY_QOS;
    inject_reader(r, strict);
    flush();

    // Counts callbacks per record pointer among those raised by the reader's arrival.
    std::vector<Callback> calls = CallbackLog::take();
    auto count = [&](const void *record) {
        return std::count_if(calls.begin(), calls.end(), [&](const Callback &c) { return c.record == record; });
    };
    EXPECT_EQ(count(writer(w1)), 1);
    EXPECT_EQ(count(writer(w2)), 1);
    EXPECT_EQ(count(reader(r)), 2) << "once from the re-validation, once from the handler";
    // The reader's own handler callback comes after the re-validation of the writers.
    EXPECT_EQ(calls.back(), (Callback{"datareader_info", reader(r)}));
    EXPECT_EQ(writer(w1)->get_status_message(), rule_message("reliability", w1, r));
    EXPECT_EQ(writer(w2)->get_status_message(), rule_message("reliability", w2, r));
    std::string reader_report = reader(r)->get_status_message();
    // The reader report holds both writers' messages; their order is not asserted.
    EXPECT_NE(reader_report.find(rule_message("reliability", w1, r)), std::string::npos);
    EXPECT_NE(reader_report.find(rule_message("reliability", w2, r)), std::string::npos);
}

// Once the reader is disposed, re-injecting the writer leaves no counterpart to re-check against.
// The old message and the incompatible_qos flag are therefore expected to stay.
TEST_F(MonitorTest, ARecordWithoutLiveCounterpartsKeepsItsMessage) {
    dds_PublicationBuiltinTopicData weak = publication("t", "T");
    weak.reliability.kind = dds_BEST_EFFORT_RELIABILITY_QOS;
    dds_SubscriptionBuiltinTopicData strict = subscription("t", "T");
    strict.reliability.kind = dds_RELIABLE_RELIABILITY_QOS;
    inject_writer(writer_key(1, 1), weak);
    inject_reader(reader_key(2, 1), strict);
    flush();
    std::string message = writer(writer_key(1, 1))->get_status_message();
    dispose_reader(reader_key(2, 1));
    inject_writer(writer_key(1, 1), weak);
    flush();
    EXPECT_EQ(writer(writer_key(1, 1))->get_status_message(), message);
    EXPECT_TRUE(writer(writer_key(1, 1))->incompatible_qos);
}

}  // namespace

namespace {

// Calls the rule check directly, without the monitor. It returns false when any rule fails and
// appends one message per failed rule, here reliability then durability.
TEST(RxoCheck, AppendsOneMessagePerFailedRuleForOnePair) {
    DDS_EntityKey_t w = writer_key(1, 1), r = reader_key(2, 1);
    DataWriterInfo writer(&w, true);
    DataReaderInfo reader(&r, true);
    writer.qos.reliability.kind = dds_BEST_EFFORT_RELIABILITY_QOS;
    reader.qos.reliability.kind = dds_RELIABLE_RELIABILITY_QOS;
    reader.qos.durability.kind = dds_PERSISTENT_DURABILITY_QOS;
    text_stream text;
    // A capacity of 16 is far below the report length, so the stream must grow while appending.
    text_stream_init(&text, 16);
    EXPECT_FALSE(check_rxo_and_append_warning(writer, reader, &text));
    // The caller owns the returned text and frees it.
    char *report = text_stream_get(&text);
    EXPECT_EQ(report, rule_message("reliability", w, r) + rule_message("durability", w, r));
    free(report);

    writer.qos.reliability.kind = dds_RELIABLE_RELIABILITY_QOS;
    writer.qos.durability.kind = dds_PERSISTENT_DURABILITY_QOS;
    // With both rules satisfied the check returns true. The stream's length is 0, holding nothing
    // after text_stream_get and nothing appended for a passing pair.
    EXPECT_TRUE(check_rxo_and_append_warning(writer, reader, &text));
    EXPECT_EQ(text.length, 0u);
    text_stream_finalize(&text);
}

}  // namespace
