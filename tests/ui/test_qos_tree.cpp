// The QoS view on the real window layout, fed with real records: the rows of each entity kind,
// the policies that wait for the description, the value formats, and how targets replace and
// refresh one another.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "qos_tree.h"
#include "window_fixture.h"

namespace {

using ui_test::Row;
using Rows = std::vector<Row>;
using Path = std::vector<const char *>;

// WRITER_KEY is given to several records within one test, so tests that tell targets apart rely on
// record addresses, not on keys.
const DDS_EntityKey_t PARTICIPANT_KEY{{10, 0, 0, 7, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0}};
const DDS_EntityKey_t WRITER_KEY{{10, 0, 0, 7, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 1, 2}};
const DDS_EntityKey_t READER_KEY{{10, 0, 0, 7, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 2, 7}};
// Value text the expected tables give to heading rows, the rows that only group children. It must
// match what ui_test::rows_of reports for those rows, or every table comparison fails.
const char *const UNSET = "<unset>";

// Takes the left table by value, appends the right one and returns it. The tables built with +
// therefore list rows in exactly the order the tree must show them, top to bottom.
Rows operator+(Rows a, const Rows &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The whole buffer is zeroed before the copy because memcpy copies no terminator. The value cell
// then stops at the first zero after the text. The text must fit within value. For example,
// "vodazada" gives size 8, the "8" in USER_DATA.
void set_user_data(dds_UserDataQosPolicy &user_data, const char *text) {
    memset(user_data.value, 0, sizeof user_data.value);
    memcpy(user_data.value, text, strlen(text));
    user_data.size = static_cast<uint32_t>(strlen(text));
}

// Every shown field holds its own number, so a field drawn from the wrong place shows.
void set_shared_policies(dds_ReliabilityQosPolicy &reliability, dds_HistoryQosPolicy &history,
                         dds_ResourceLimitsQosPolicy &limits, dds_DurabilityQosPolicy &durability,
                         dds_DeadlineQosPolicy &deadline, dds_LatencyBudgetQosPolicy &latency_budget,
                         dds_LivelinessQosPolicy &liveliness, dds_DestinationOrderQosPolicy &order,
                         dds_UserDataQosPolicy &user_data, dds_OwnershipQosPolicy &ownership) {
    // Each number feeds one expected row. For example, reliability {2, {1, 2}} is shown as kind
    // RELIABLE with max_blocking_time sec "1" and nanosec "2", and history {1, 18} as KEEP_ALL
    // with depth "18".
    reliability = {2, {1, 2}};
    history = {1, 18};
    limits = {19, 20, 21};
    durability = {1};
    deadline = {{9, 10}};
    latency_budget = {{11, 12}};
    liveliness = {1, {13, 14}};
    order = {1};
    set_user_data(user_data, "vodazada");
    ownership = {1};
}

// The first number of each row is its depth: 0 for a policy, 1 for a field, 2 for the sec or
// nanosec part of a duration. A row with children carries UNSET as its value.
const Rows RELIABILITY = {{0, "reliability", UNSET},
                          {1, "kind", "RELIABLE"},
                          {1, "max_blocking_time", UNSET},
                          {2, "sec", "1"},
                          {2, "nanosec", "2"}};
const Rows HISTORY = {{0, "history", UNSET}, {1, "kind", "KEEP_ALL"}, {1, "depth", "18"}};
const Rows RESOURCE_LIMITS = {{0, "resource_limits", UNSET},
                              {1, "max_samples", "19"},
                              {1, "max_instances", "20"},
                              {1, "max_samples_per_instance", "21"}};
const Rows DURABILITY = {{0, "durability", UNSET}, {1, "kind", "TRANSIENT_LOCAL"}};
// The values 3 to 8 come from the durability_service set in writer_qos: cleanup delay {3, 4},
// history kind 1, then 5, 6, 7, 8 in field order.
const Rows DURABILITY_SERVICE = {{0, "durability_service", UNSET}, {1, "service_cleanup_delay", UNSET},
                                 {2, "sec", "3"},                  {2, "nanosec", "4"},
                                 {1, "history_kind", "KEEP_ALL"},  {1, "history_depth", "5"},
                                 {1, "max_samples", "6"},          {1, "max_instances", "7"},
                                 {1, "max_samples_per_instance", "8"}};
const Rows DEADLINE = {{0, "deadline", UNSET}, {1, "period", UNSET}, {2, "sec", "9"}, {2, "nanosec", "10"}};
const Rows LATENCY_BUDGET = {
    {0, "latency_budget", UNSET}, {1, "duration", UNSET}, {2, "sec", "11"}, {2, "nanosec", "12"}};
const Rows LIVELINESS = {{0, "liveliness", UNSET},
                         {1, "kind", "MANUAL_BY_PARTICIPANT"},
                         {1, "lease_duration", UNSET},
                         {2, "sec", "13"},
                         {2, "nanosec", "14"}};
const Rows DESTINATION_ORDER = {{0, "destination_order", UNSET}, {1, "kind", "BY_SOURCE_TIMESTAMP"}};
const Rows TRANSPORT_PRIORITY = {{0, "transport_priority", UNSET}, {1, "value", "22"}};
const Rows LIFESPAN = {
    {0, "lifespan", UNSET}, {1, "duration", UNSET}, {2, "sec", "15"}, {2, "nanosec", "16"}};
// The value row shows the user data as text and the size row shows its own field, set to strlen by
// set_user_data.
const Rows USER_DATA = {{0, "user_data", UNSET}, {1, "value", "vodazada"}, {1, "size", "8"}};
const Rows OWNERSHIP = {{0, "ownership", UNSET}, {1, "kind", "EXCLUSIVE"}};
const Rows OWNERSHIP_STRENGTH = {{0, "ownership_strength", UNSET}, {1, "value", "17"}};
const Rows WRITER_DATA_LIFECYCLE = {{0, "writer_data_lifecycle", UNSET},
                                    {1, "autodispose_unregistered_instances", "true"}};
const Rows TIME_BASED_FILTER = {{0, "time_based_filter", UNSET},
                                {1, "minimum_separation", UNSET},
                                {2, "sec", "23"},
                                {2, "nanosec", "24"}};
const Rows READER_DATA_LIFECYCLE = {{0, "reader_data_lifecycle", UNSET},
                                    {1, "autopurge_nowriter_samples_delay", UNSET},
                                    {2, "sec", "25"},
                                    {2, "nanosec", "26"},
                                    {1, "autopurge_disposed_samples_delay", UNSET},
                                    {2, "sec", "27"},
                                    {2, "nanosec", "28"}};
// Built from type_consistency {1, 1, 0, 1, 0, 1} in reader_qos. Kind 1 shows ALLOW_TYPE_COERCION,
// and each following octet shows true for 1 and false for 0, in field order.
const Rows TYPE_CONSISTENCY = {{0, "type_consistency", UNSET},          {1, "kind", "ALLOW_TYPE_COERCION"},
                               {1, "ignore_sequence_bounds", "true"},   {1, "ignore_string_bounds", "false"},
                               {1, "ignore_member_names", "true"},      {1, "prevent_type_widening", "false"},
                               {1, "force_type_validation", "true"}};

// Discovery's partitions; none announced is the default partition "".
const Rows DEFAULT_PARTITION = {{0, "partition", UNSET}, {1, "name", "\"\""}};

// A policy the record does not hold appears as one row with value UNKNOWN and no children.
Rows unknown(const char *policy) { return {{0, policy, "UNKNOWN"}}; }

// A described writer shows every policy. The discovered one has a single UNKNOWN row at the same
// position for each policy the publication sample lacks: history, resource_limits,
// transport_priority and writer_data_lifecycle. The row count at the top level is the same in
// both, which lets a description fill rows in place.
const Rows DESCRIBED_WRITER = RELIABILITY + HISTORY + RESOURCE_LIMITS + DURABILITY + DURABILITY_SERVICE +
                              DEADLINE + LATENCY_BUDGET + LIVELINESS + DESTINATION_ORDER +
                              TRANSPORT_PRIORITY + LIFESPAN + USER_DATA + OWNERSHIP + OWNERSHIP_STRENGTH +
                              WRITER_DATA_LIFECYCLE + DEFAULT_PARTITION;
const Rows DISCOVERED_WRITER = RELIABILITY + unknown("history") + unknown("resource_limits") + DURABILITY +
                               DURABILITY_SERVICE + DEADLINE + LATENCY_BUDGET + LIVELINESS +
                               DESTINATION_ORDER + unknown("transport_priority") + LIFESPAN + USER_DATA +
                               OWNERSHIP + OWNERSHIP_STRENGTH + unknown("writer_data_lifecycle") +
                               DEFAULT_PARTITION;
// Discovery leaves history, resource_limits and reader_data_lifecycle out of the subscription
// sample. time_based_filter is UNKNOWN here even though discover copies it into the sample, so the
// tree takes that policy only from a description.
const Rows DESCRIBED_READER = RELIABILITY + HISTORY + RESOURCE_LIMITS + DURABILITY + DEADLINE +
                              LATENCY_BUDGET + LIVELINESS + DESTINATION_ORDER + USER_DATA + OWNERSHIP +
                              TIME_BASED_FILTER + READER_DATA_LIFECYCLE + TYPE_CONSISTENCY + DEFAULT_PARTITION;
const Rows DISCOVERED_READER = RELIABILITY + unknown("history") + unknown("resource_limits") + DURABILITY +
                               DEADLINE + LATENCY_BUDGET + LIVELINESS + DESTINATION_ORDER + USER_DATA +
                               OWNERSHIP + unknown("time_based_filter") + unknown("reader_data_lifecycle") +
                               TYPE_CONSISTENCY + DEFAULT_PARTITION;

// Each test gets a fresh window layout from WindowTest, a QosTree bound to it, and one shared
// representation sequence. Every QoS value the helpers build points at that sequence.
class QosTreeTest : public ui_test::WindowTest {
protected:
    // The base SetUp must run first because it provides the builder that QosTree and object()
    // read. The sequence gets its one entry before any QoS that points at it is built.
    void SetUp() override {
        WindowTest::SetUp();
        tree = std::make_unique<QosTree>(builder);
        model = GTK_TREE_MODEL(object("qos_tree_store"));
        view = GTK_WIDGET(object("qos_tree"));
        dds_DataRepresentationIdSeq_append(representation, 2);
    }

    // The tree is destroyed before the sequence is deleted and before the warning check. Any GTK
    // warning raised while it tears down its rows therefore still fails the test. The base
    // TearDown runs last because it owns the layout.
    void TearDown() override {
        tree.reset();
        dds_DataRepresentationIdSeq_delete(representation);
        EXPECT_EQ(warnings.messages(), std::vector<std::string>{});
        WindowTest::TearDown();
    }

    // Flattens the whole model into Rows, in display order, for comparison with the tables.
    Rows rows() { return ui_test::rows_of(model); }

    // Column 1 of the row reached by following the labels from the top level.
    std::string value_at(const Path &path) {
        // Walks one level per label, scanning the children of the row matched at the level above.
        // When a label matches, the update expression short-circuits on !found, so
        // gtk_tree_model_iter_next is not called and row still points at the match. The first row
        // with a matching label wins. A missing label yields "<missing>", which no expected value
        // equals, so the failure message stays readable.
        GtkTreeIter row;
        GtkTreeIter parent;
        for (size_t level = 0; level < path.size(); ++level) {
            bool found = false;
            for (bool valid = gtk_tree_model_iter_children(model, &row, level == 0 ? nullptr : &parent);
                 valid && !found; valid = !found && gtk_tree_model_iter_next(model, &row))
                found = ui_test::text_at(model, &row, 0) == path[level];
            if (!found) return "<missing>";
            parent = row;
        }
        return ui_test::text_at(model, &row, 1);
    }

    // Value-initialises the QoS, so fields left unset are zero, then gives each shown field a
    // distinct number. The representation pointer is shared, not owned: the fixture frees it once,
    // in TearDown.
    dds_DataWriterQos writer_qos() {
        dds_DataWriterQos qos{};
        set_shared_policies(qos.reliability, qos.history, qos.resource_limits, qos.durability, qos.deadline,
                            qos.latency_budget, qos.liveliness, qos.destination_order, qos.user_data,
                            qos.ownership);
        // Cleanup delay {3, 4}, history kind 1 (KEEP_ALL) and depth 5, then max_samples 6,
        // max_instances 7 and max_samples_per_instance 8, matching DURABILITY_SERVICE.
        qos.durability_service = {{3, 4}, 1, 5, 6, 7, 8};
        qos.transport_priority = {22};
        qos.lifespan = {{15, 16}};
        qos.ownership_strength = {17};
        qos.writer_data_lifecycle = {1};
        qos.representation = representation;
        return qos;
    }

    // Same shared base as writer_qos, plus the three reader-only policies. Their numbers 23 to 28
    // continue after the writer's so that no two shown fields collide.
    dds_DataReaderQos reader_qos() {
        dds_DataReaderQos qos{};
        set_shared_policies(qos.reliability, qos.history, qos.resource_limits, qos.durability, qos.deadline,
                            qos.latency_budget, qos.liveliness, qos.destination_order, qos.user_data,
                            qos.ownership);
        qos.time_based_filter = {{23, 24}};
        qos.reader_data_lifecycle = {{25, 26}, {27, 28}};
        qos.type_consistency = {1, 1, 0, 1, 0, 1};
        qos.representation = representation;
        return qos;
    }

    // A writer known from discovery only, which carries part of the QoS and, when given, the
    // match info.
    void discover(DataWriterInfo &writer, const dds_DataWriterQos &qos,
                  dds_EndpointMatchInfo *match_info = nullptr) {
        // Only the policies a publication announcement carries are copied; the rest of the sample
        // stays zero. With no match info, the partition row shows the default partition "".
        // PartitionsFromDiscovery deletes the match info before selecting the writer, so the
        // record must keep the partition names itself.
        dds_PublicationBuiltinTopicData sample{};
        sample.durability = qos.durability;
        sample.durability_service = qos.durability_service;
        sample.deadline = qos.deadline;
        sample.latency_budget = qos.latency_budget;
        sample.liveliness = qos.liveliness;
        sample.reliability = qos.reliability;
        sample.lifespan = qos.lifespan;
        sample.user_data = qos.user_data;
        sample.ownership = qos.ownership;
        sample.ownership_strength = qos.ownership_strength;
        sample.destination_order = qos.destination_order;
        sample.representation = representation;
        sample.match_info = match_info;
        writer.update(&sample);
    }

    void discover(DataReaderInfo &reader, const dds_DataReaderQos &qos,
                  dds_EndpointMatchInfo *match_info = nullptr) {
        // The subscription counterpart: history, resource_limits and reader_data_lifecycle are not
        // copied, and those rows show UNKNOWN.
        dds_SubscriptionBuiltinTopicData sample{};
        sample.durability = qos.durability;
        sample.deadline = qos.deadline;
        sample.latency_budget = qos.latency_budget;
        sample.liveliness = qos.liveliness;
        sample.reliability = qos.reliability;
        sample.ownership = qos.ownership;
        sample.destination_order = qos.destination_order;
        sample.user_data = qos.user_data;
        sample.time_based_filter = qos.time_based_filter;
        sample.type_consistency = qos.type_consistency;
        sample.representation = representation;
        sample.match_info = match_info;
        reader.update(&sample);
    }

    void describe(DataWriterInfo &writer, const dds_DataWriterQos &qos) {
        // Only the QoS of the value-initialised description is set. That is enough for every
        // described table, and descriptions carry no partition names.
        DDSMonitoring_DataWriterDescription description{};
        description.qos = qos;
        writer.update(&description);
    }

    void describe(DataReaderInfo &reader, const dds_DataReaderQos &qos) {
        DDSMonitoring_DataReaderDescription description{};
        description.qos = qos;
        reader.update(&description);
    }

    void describe(DomainParticipantInfo &participant, const dds_DomainParticipantQos &qos) {
        DDSMonitoring_DomainParticipantDescription description{};
        description.qos = qos;
        participant.update(&description);
    }

    // Fails any test that logged a GTK warning, checked in TearDown after the tree is gone.
    ui_test::GtkWarnings warnings;
    std::unique_ptr<QosTree> tree;
    GtkTreeModel *model = nullptr;
    GtkWidget *view = nullptr;
    // Created when the fixture is constructed, before SetUp appends its one entry, and deleted in
    // TearDown after the tree.
    dds_DataRepresentationIdSeq *representation = dds_DataRepresentationIdSeq_create(1);
};

// A discovered writer is shown first, then its description arrives. A reference to each top-level
// row is taken before the refresh. GTK invalidates a reference once its row is removed, so a null
// path means the refresh rebuilt that row instead of filling it.
TEST_F(QosTreeTest, WriterDescriptionFillsItsUnknownPoliciesInPlace) {
    DataWriterInfo writer(&WRITER_KEY, true);
    discover(writer, writer_qos());
    tree->set_target(&writer);
    EXPECT_EQ(rows(), DISCOVERED_WRITER);
    EXPECT_TRUE(gtk_widget_get_visible(view));

    // The policy rows already there stay where they are: a refresh is not a rebuild.
    std::vector<GtkTreeRowReference *> policies;
    GtkTreeIter row;
    for (bool valid = gtk_tree_model_get_iter_first(model, &row); valid;
         valid = gtk_tree_model_iter_next(model, &row)) {
        GtkTreePath *path = gtk_tree_model_get_path(model, &row);
        policies.push_back(gtk_tree_row_reference_new(model, path));
        gtk_tree_path_free(path);
    }

    describe(writer, writer_qos());
    tree->update_target(&writer);
    EXPECT_EQ(rows(), DESCRIBED_WRITER);
    for (size_t index = 0; index < policies.size(); ++index) {
        GtkTreePath *path = gtk_tree_row_reference_get_path(policies[index]);
        ASSERT_NE(path, nullptr) << "policy row " << index << " was replaced";
        // The first index is the row's position among the policies. It must be unchanged, so the
        // filled rows did not move either.
        EXPECT_EQ(gtk_tree_path_get_indices(path)[0], static_cast<int>(index));
        gtk_tree_path_free(path);
        gtk_tree_row_reference_free(policies[index]);
    }

    // Selecting the same record again rebuilds from its stored description and must give the same
    // rows as the refresh did.
    tree->set_target(&writer);
    EXPECT_EQ(rows(), DESCRIBED_WRITER);
}

TEST_F(QosTreeTest, ReaderDescriptionFillsItsUnknownPoliciesInPlace) {
    DataReaderInfo reader(&READER_KEY, true);
    discover(reader, reader_qos());
    tree->set_target(&reader);
    EXPECT_EQ(rows(), DISCOVERED_READER);

    describe(reader, reader_qos());
    tree->update_target(&reader);
    EXPECT_EQ(rows(), DESCRIBED_READER);

    tree->set_target(&reader);
    EXPECT_EQ(rows(), DESCRIBED_READER);
}

// The participant sample carries only user data, so entity_factory starts with an UNKNOWN field.
// The description's octet 2 then shows "true", as any nonzero octet does, and 0 shows "false".
TEST_F(QosTreeTest, ParticipantFactoryFlagIsUnknownUntilTheDescription) {
    DomainParticipantInfo participant(&PARTICIPANT_KEY, true);
    dds_ParticipantBuiltinTopicData sample{};
    set_user_data(sample.user_data, "name=shapes");
    participant.update(&sample);
    tree->set_target(&participant);
    // "name=shapes" has 11 characters, hence the size row "11".
    const Rows user_data = {{0, "user_data", UNSET}, {1, "value", "name=shapes"}, {1, "size", "11"}};
    const Rows unknown_factory = {{0, "entity_factory", UNSET},
                                  {1, "autoenabled_created_entities", "UNKNOWN"}};
    EXPECT_EQ(rows(), user_data + unknown_factory);

    dds_DomainParticipantQos qos{};
    qos.user_data = sample.user_data;
    qos.entity_factory.autoenable_created_entities = 2;
    describe(participant, qos);
    tree->update_target(&participant);
    const Rows enabling_factory = {{0, "entity_factory", UNSET}, {1, "autoenabled_created_entities", "true"}};
    EXPECT_EQ(rows(), user_data + enabling_factory);

    qos.entity_factory.autoenable_created_entities = 0;
    describe(participant, qos);
    tree->update_target(&participant);
    EXPECT_EQ(value_at({"entity_factory", "autoenabled_created_entities"}), "false");
}

// what labels the trace, change edits a fresh writer_qos, path holds the labels from the top level
// down, and shown is the expected value text.
struct WriterCase {
    const char *what;
    std::function<void(dds_DataWriterQos &)> change;
    Path path;
    const char *shown;
};

TEST_F(QosTreeTest, WriterValueFormats) {
    std::string long_text(256, 'x');
    // Each value is judged on its own. Seconds of 0x7fffffff show DURATION_INFINITE_SEC while the
    // nanoseconds beside them stay "999". The cleanup delay shows both halves as plain numbers
    // even at those values. Depth -1 is LENGTH_UNLIMITED but -2 stays plain. ownership_strength -1
    // reads as unsigned "4294967295", while transport_priority stays signed. The long_text case
    // expects all 256 characters, so it assumes value holds exactly 256 bytes with no terminator
    // left. For "ab\0cd" the size stays 8 while the value shows "ab".
    const WriterCase cases[] = {
        {"reliability 0 is no kind", [](auto &q) { q.reliability.kind = 0; }, {"reliability", "kind"},
         "ERROR"},
        {"reliability 1", [](auto &q) { q.reliability.kind = 1; }, {"reliability", "kind"}, "BEST_EFFORT"},
        {"reliability 3", [](auto &q) { q.reliability.kind = 3; }, {"reliability", "kind"}, "ERROR"},
        {"history -1", [](auto &q) { q.history.kind = -1; }, {"history", "kind"}, "ERROR"},
        {"durability 3", [](auto &q) { q.durability.kind = 3; }, {"durability", "kind"}, "PERSISTENT"},
        {"durability 4", [](auto &q) { q.durability.kind = 4; }, {"durability", "kind"}, "ERROR"},
        {"service history 2", [](auto &q) { q.durability_service.history_kind = 2; },
         {"durability_service", "history_kind"}, "ERROR"},
        {"liveliness 2", [](auto &q) { q.liveliness.kind = 2; }, {"liveliness", "kind"}, "MANUAL_BY_TOPIC"},
        {"liveliness 3", [](auto &q) { q.liveliness.kind = 3; }, {"liveliness", "kind"}, "ERROR"},
        {"destination order 0", [](auto &q) { q.destination_order.kind = 0; }, {"destination_order", "kind"},
         "BY_RECEPTION_TIMESTAMP"},
        {"ownership 0", [](auto &q) { q.ownership.kind = 0; }, {"ownership", "kind"}, "SHARED"},
        {"ownership 2", [](auto &q) { q.ownership.kind = 2; }, {"ownership", "kind"}, "ERROR"},
        {"infinite seconds", [](auto &q) { q.deadline.period = {0x7fffffff, 999}; },
         {"deadline", "period", "sec"}, "DURATION_INFINITE_SEC"},
        {"finite nanoseconds beside infinite seconds", [](auto &q) { q.deadline.period = {0x7fffffff, 999}; },
         {"deadline", "period", "nanosec"}, "999"},
        {"infinite nanoseconds", [](auto &q) { q.lifespan.duration = {5, 0xffffffff}; },
         {"lifespan", "duration", "nanosec"}, "DURATION_INFINITE_NSEC"},
        {"finite seconds beside infinite nanoseconds", [](auto &q) { q.lifespan.duration = {5, 0xffffffff}; },
         {"lifespan", "duration", "sec"}, "5"},
        {"negative seconds", [](auto &q) { q.liveliness.lease_duration.sec = -3; },
         {"liveliness", "lease_duration", "sec"}, "-3"},
        {"cleanup delay seconds stay plain",
         [](auto &q) { q.durability_service.service_cleanup_delay = {0x7fffffff, 0xffffffff}; },
         {"durability_service", "service_cleanup_delay", "sec"}, "2147483647"},
        {"cleanup delay nanoseconds stay plain",
         [](auto &q) { q.durability_service.service_cleanup_delay = {0x7fffffff, 0xffffffff}; },
         {"durability_service", "service_cleanup_delay", "nanosec"}, "4294967295"},
        {"unlimited depth", [](auto &q) { q.history.depth = -1; }, {"history", "depth"}, "LENGTH_UNLIMITED"},
        {"depth -2", [](auto &q) { q.history.depth = -2; }, {"history", "depth"}, "-2"},
        {"unlimited service samples", [](auto &q) { q.durability_service.max_samples = -1; },
         {"durability_service", "max_samples"}, "LENGTH_UNLIMITED"},
        {"strength is unsigned", [](auto &q) { q.ownership_strength.value = -1; },
         {"ownership_strength", "value"}, "4294967295"},
        {"priority is signed", [](auto &q) { q.transport_priority.value = -1; },
         {"transport_priority", "value"}, "-1"},
        {"boolean octet 2", [](auto &q) { q.writer_data_lifecycle.autodispose_unregistered_instances = 2; },
         {"writer_data_lifecycle", "autodispose_unregistered_instances"}, "true"},
        {"boolean octet 0", [](auto &q) { q.writer_data_lifecycle.autodispose_unregistered_instances = 0; },
         {"writer_data_lifecycle", "autodispose_unregistered_instances"}, "false"},
        {"user data ends at its first zero", [](auto &q) { memcpy(q.user_data.value, "ab\0cd", 6); },
         {"user_data", "value"}, "ab"},
        {"user data size is its own field", [](auto &q) { q.user_data.size = 300; }, {"user_data", "size"},
         "300"},
        {"unterminated user data stops at its capacity",
         [&](auto &q) { memcpy(q.user_data.value, long_text.data(), sizeof q.user_data.value); },
         {"user_data", "value"}, long_text.c_str()},
        {"invalid UTF-8 in user data", [](auto &q) { memcpy(q.user_data.value, "a\xff" "b", 4); },
         {"user_data", "value"}, "a\xef\xbf\xbd" "b"},
    };
    // A new record per case, filled only by a description, so every path reads the described QoS.
    // set_target on it replaces the rows left by the previous case.
    for (const WriterCase &c : cases) {
        SCOPED_TRACE(c.what);
        dds_DataWriterQos qos = writer_qos();
        c.change(qos);
        DataWriterInfo writer(&WRITER_KEY, true);
        describe(writer, qos);
        tree->set_target(&writer);
        EXPECT_EQ(value_at(c.path), c.shown);
    }
}

// Same fields as WriterCase, with the change applied to a fresh reader_qos.
struct ReaderCase {
    const char *what;
    std::function<void(dds_DataReaderQos &)> change;
    Path path;
    const char *shown;
};

TEST_F(QosTreeTest, ReaderValueFormats) {
    // Unlike the cleanup delay, minimum_separation at {0x7fffffff, 0xffffffff} shows the
    // nanoseconds as DURATION_INFINITE_NSEC. The purge delay {0x7fffffff, 0} shows seconds as
    // DURATION_INFINITE_SEC. Any nonzero boolean octet, 255 included, shows "true".
    const ReaderCase cases[] = {
        {"type consistency 0", [](auto &q) { q.type_consistency.kind = 0; }, {"type_consistency", "kind"},
         "DISALLOW_TYPE_COERCION"},
        {"type consistency 2", [](auto &q) { q.type_consistency.kind = 2; }, {"type_consistency", "kind"},
         "ERROR"},
        {"boolean octet 255", [](auto &q) { q.type_consistency.prevent_type_widening = 255; },
         {"type_consistency", "prevent_type_widening"}, "true"},
        {"infinite filter",
         [](auto &q) { q.time_based_filter.minimum_separation = {0x7fffffff, 0xffffffff}; },
         {"time_based_filter", "minimum_separation", "nanosec"}, "DURATION_INFINITE_NSEC"},
        {"infinite purge delay",
         [](auto &q) { q.reader_data_lifecycle.autopurge_disposed_samples_delay = {0x7fffffff, 0}; },
         {"reader_data_lifecycle", "autopurge_disposed_samples_delay", "sec"}, "DURATION_INFINITE_SEC"},
        {"unlimited instances", [](auto &q) { q.resource_limits.max_instances = -1; },
         {"resource_limits", "max_instances"}, "LENGTH_UNLIMITED"},
    };
    // As in the writer loop, a fresh described record per case, so no case sees another's values.
    for (const ReaderCase &c : cases) {
        SCOPED_TRACE(c.what);
        dds_DataReaderQos qos = reader_qos();
        c.change(qos);
        DataReaderInfo reader(&READER_KEY, true);
        describe(reader, qos);
        tree->set_target(&reader);
        EXPECT_EQ(value_at(c.path), c.shown);
    }
}

// The partition names quoted and joined, as announced; bytes that are not UTF-8 replaced; the
// names the library did not keep counted. A description (which carries none) keeps them.
TEST_F(QosTreeTest, PartitionsFromDiscovery) {
    // what labels the trace, names are added to the match info in order, and shown is the expected
    // partition value.
    struct Case {
        const char *what;
        std::vector<const char *> names;
        const char *shown;
    };
    // Two names more than the library keeps, so the shown text must count exactly 2 as not kept.
    std::vector<const char *> many(dds_PARTITION_NAMES_MAX + 2, "p");
    const Case cases[] = {
        {"the default partition", {}, "\"\""},
        {"two names, one a wildcard", {"a", "b*"}, "\"a\", \"b*\""},
        {"an empty name", {"", "x"}, "\"\", \"x\""},
        {"not UTF-8", {"bad\xff"}, "\"bad\xef\xbf\xbd\""},
    };
    // One match info feeds three checks: a discovered writer, the same writer after a description,
    // and a discovered reader. For example, {"", "x"} shows "\"\", \"x\"": each name is quoted,
    // and the names are joined with ", ".
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dds_EndpointMatchInfo *info = dds_EndpointMatchInfo_create();
        for (const char *name : c.names) dds_EndpointMatchInfo_add_partition(info, name);
        DataWriterInfo writer(&WRITER_KEY, true);
        discover(writer, writer_qos(), info);
        tree->set_target(&writer);
        EXPECT_EQ(value_at({"partition", "name"}), c.shown);
        describe(writer, writer_qos());
        tree->update_target(&writer);
        EXPECT_EQ(value_at({"partition", "name"}), c.shown) << "after the description";
        DataReaderInfo reader(&READER_KEY, true);
        discover(reader, reader_qos(), info);
        tree->set_target(&reader);
        EXPECT_EQ(value_at({"partition", "name"}), c.shown) << "for a reader";
        // Deleted only after both records were discovered from it.
        dds_EndpointMatchInfo_delete(info);
    }

    // The expected text starts with quoted "p" names and ends its list with the count of names
    // dropped: 2, from the + 2 in many.
    dds_EndpointMatchInfo *info = dds_EndpointMatchInfo_create();
    for (const char *name : many) dds_EndpointMatchInfo_add_partition(info, name);
    DataWriterInfo writer(&WRITER_KEY, true);
    discover(writer, writer_qos(), info);
    dds_EndpointMatchInfo_delete(info);
    tree->set_target(&writer);
    const std::string shown = value_at({"partition", "name"});
    EXPECT_EQ(shown.rfind("\"p\", \"p\"", 0), 0u) << shown;
    EXPECT_NE(shown.find("\" and 2 more not kept"), std::string::npos) << shown;
}

// Two writers share a key but differ in source, so each selection must rebuild every row from its
// own record. The participant was never updated and shows 5 rows: 3 for user_data and 2 for
// entity_factory.
TEST_F(QosTreeTest, SelectingAnotherEntityReplacesEveryRow) {
    DataReaderInfo reader(&READER_KEY, true);
    describe(reader, reader_qos());
    DataWriterInfo described(&WRITER_KEY, true);
    describe(described, writer_qos());
    DataWriterInfo discovered(&WRITER_KEY, true);
    discover(discovered, writer_qos());
    DomainParticipantInfo participant(&PARTICIPANT_KEY, true);

    tree->set_target(&reader);
    tree->set_target(&described);
    EXPECT_EQ(rows(), DESCRIBED_WRITER);
    tree->set_target(&discovered);
    EXPECT_EQ(rows(), DISCOVERED_WRITER);
    tree->set_target(&participant);
    EXPECT_EQ(rows().size(), 5u);
    tree->set_target(&reader);
    EXPECT_EQ(rows(), DESCRIBED_READER);
}

// is_target compares the record's address. A record with an equal key, another kind of record, or
// null while no target is set all give false.
TEST_F(QosTreeTest, TargetIsTheRecordItselfNotAnEqualOne) {
    DataWriterInfo writer(&WRITER_KEY, true);
    DataWriterInfo same_key(&WRITER_KEY, true);
    DataReaderInfo reader(&READER_KEY, true);
    EXPECT_FALSE(tree->is_target(nullptr));

    tree->set_target(&writer);
    EXPECT_TRUE(tree->is_target(&writer));
    EXPECT_FALSE(tree->is_target(&same_key));
    EXPECT_FALSE(tree->is_target(&reader));

    tree->set_target(&reader);
    EXPECT_FALSE(tree->is_target(&writer));
    EXPECT_TRUE(tree->is_target(&reader));
}

// reset_target hides the view and clears the target but leaves the old rows in the model. The
// refresh that follows is for a record that is no longer the target, so the hidden rows stay
// discovered until the next set_target.
TEST_F(QosTreeTest, ResetHidesTheViewUntilTheNextSelection) {
    DataWriterInfo writer(&WRITER_KEY, true);
    discover(writer, writer_qos());
    tree->set_target(&writer);
    tree->reset_target();
    EXPECT_FALSE(gtk_widget_get_visible(view));
    EXPECT_FALSE(tree->is_target(&writer));
    EXPECT_FALSE(tree->is_target(nullptr));
    EXPECT_EQ(rows(), DISCOVERED_WRITER);

    // The description of the entity shown before arrives: the view stays as it is.
    describe(writer, writer_qos());
    tree->update_target(&writer);
    EXPECT_FALSE(gtk_widget_get_visible(view));
    EXPECT_EQ(rows(), DISCOVERED_WRITER);

    tree->set_target(&writer);
    EXPECT_TRUE(gtk_widget_get_visible(view));
    EXPECT_EQ(rows(), DESCRIBED_WRITER);
}

// The writer was never selected, so refreshing it must leave the reader's rows and target
// untouched.
TEST_F(QosTreeTest, RefreshOfARecordThatIsNotTheTargetChangesNothing) {
    DataReaderInfo reader(&READER_KEY, true);
    describe(reader, reader_qos());
    DataWriterInfo writer(&WRITER_KEY, true);
    describe(writer, writer_qos());
    tree->set_target(&reader);
    tree->update_target(&writer);
    EXPECT_EQ(rows(), DESCRIBED_READER);
    EXPECT_TRUE(tree->is_target(&reader));
}

// The tree redraws from its own copy of the QoS. update(false) after the description changed still
// shows RELIABLE (kind 2). Only update_target takes a new copy, and then kind 1 shows BEST_EFFORT.
TEST_F(QosTreeTest, DrawsItsOwnCopyTakenAtSelectionAndRefresh) {
    DataWriterInfo writer(&WRITER_KEY, true);
    describe(writer, writer_qos());
    tree->set_target(&writer);

    dds_DataWriterQos changed = writer_qos();
    changed.reliability.kind = 1;
    describe(writer, changed);
    tree->update(false);
    EXPECT_EQ(value_at({"reliability", "kind"}), "RELIABLE");

    tree->update_target(&writer);
    EXPECT_EQ(value_at({"reliability", "kind"}), "BEST_EFFORT");
}

// row-changed handler that records column 0, the label, of each rewritten row.
void record_changed_label(GtkTreeModel *model, GtkTreePath *, GtkTreeIter *row, gpointer labels) {
    static_cast<std::vector<std::string> *>(labels)->push_back(ui_test::text_at(model, row, 0));
}

// A refresh rewrites only the rows whose value changed: a description sent again unchanged
// makes the view redraw nothing.
TEST_F(QosTreeTest, RefreshRewritesOnlyChangedValues) {
    // The handler is connected after the first build, so only refreshes are counted. An unchanged
    // description must emit nothing. Depth 30 must emit "depth" alone, not its history parent.
    DataWriterInfo writer(&WRITER_KEY, true);
    describe(writer, writer_qos());
    tree->set_target(&writer);
    std::vector<std::string> changed;
    gulong handler = g_signal_connect(model, "row-changed", G_CALLBACK(record_changed_label), &changed);

    tree->update_target(&writer);
    EXPECT_EQ(changed, std::vector<std::string>{});
    dds_DataWriterQos deeper = writer_qos();
    deeper.history.depth = 30;
    describe(writer, deeper);
    tree->update_target(&writer);
    EXPECT_EQ(changed, std::vector<std::string>{"depth"});
    // Disconnected before the local vector goes out of scope, because the model lives on into
    // TearDown and later row changes would write through its pointer.
    g_signal_handler_disconnect(model, handler);
}

// view is the tree view asked about expansion; parents counts the rows that have children.
struct ExpansionCheck {
    GtkTreeView *view;
    int parents;
};

// Every row with children must be expanded. For the described reader, 14 policies have fields, and
// 7 durations have sec and nanosec: max_blocking_time, period, duration, lease_duration,
// minimum_separation and the two purge delays.
TEST_F(QosTreeTest, EveryRowIsExpanded) {
    DataReaderInfo reader(&READER_KEY, true);
    describe(reader, reader_qos());
    tree->set_target(&reader);
    ExpansionCheck check{GTK_TREE_VIEW(view), 0};
    gtk_tree_model_foreach(
        model,
        [](GtkTreeModel *model, GtkTreePath *path, GtkTreeIter *row, gpointer data) -> gboolean {
            auto *check = static_cast<ExpansionCheck *>(data);
            if (gtk_tree_model_iter_has_child(model, row)) {
                EXPECT_TRUE(gtk_tree_view_row_expanded(check->view, path));
                ++check->parents;
            }
            // FALSE keeps gtk_tree_model_foreach going, so every row in the model is visited.
            return FALSE;
        },
        &check);
    EXPECT_EQ(check.parents, 21);  // 14 policies and 7 durations
}

struct LayoutCase {
    const char *layout;
    const char *message;
};

// QosTree must throw when qos_tree is absent, is not a tree view, has no model, or has a list
// store instead of a tree store. Each layout expects the message for the step that fails.
TEST_F(QosTreeTest, ConstructionNeedsTheViewAndItsTreeStore) {
    const LayoutCase cases[] = {
        {"<interface/>", "Cannot get qos treeview from builder"},
        {"<interface><object class='GtkLabel' id='qos_tree'/></interface>",
         "Cannot get qos treeview from builder"},
        {"<interface><object class='GtkTreeView' id='qos_tree'/></interface>",
         "Cannot get qos treeview store"},
        {"<interface><object class='GtkListStore' id='store'><columns><column type='gchararray'/></columns>"
         "</object><object class='GtkTreeView' id='qos_tree'><property name='model'>store</property></object>"
         "</interface>",
         "Cannot get qos treeview store"},
    };
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(c.layout);
        // A separate builder per layout, freed whether or not the constructor throws. A
        // constructor that does not throw is reported, and the object is destroyed at the end of
        // the try block.
        GtkBuilder *other = gtk_builder_new_from_string(c.layout, -1);
        try {
            QosTree broken(other);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error &error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        g_object_unref(other);
    }
}

}  // namespace
