// The detail panel on the real window layout: the rows and value texts drawn from each kind of
// statistics block, the status text, rebuild versus refresh, reset, and events for records that
// are not the target.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "detail_info.h"
#include "window_fixture.h"

namespace ui_test {
namespace {

// The three keys share their first twelve bytes and differ only in the last four; the
// participant's last four are zero.
const DDS_EntityKey_t PARTICIPANT_KEY{{10, 0, 0, 7, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0}};
const DDS_EntityKey_t WRITER_KEY{{10, 0, 0, 7, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 1, 2}};
const DDS_EntityKey_t READER_KEY{{10, 0, 0, 7, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 2, 7}};

// Each counter pair is {value, change}. A zero change is printed without "(+ …)", as
// sent_sample_bytes shows. recv_sample_bytes holds the largest uint64_t and is expected in full.
// CPU times are {seconds, nanoseconds}, so {12, 500000000} prints as "12.500 sec". 123456789 bytes
// prints as "123456 KB", the division by 1000 dropping the rest.
DDSMonitoring_SimpleDomainParticipantEntityStatistics participant_stat() {
    DDSMonitoring_SimpleDomainParticipantEntityStatistics stat{};
    stat.sent_sample_count = {1500, 20};
    stat.sent_sample_bytes = {1500, 0};
    stat.recv_sample_count = {7, 7};
    stat.recv_sample_bytes = {18446744073709551615ull, 1};
    stat.user_cpu_time = {{12, 500000000}, {0, 250000000}};
    stat.kernel_cpu_time = {{12, 500000000}, {0, 0}};
    stat.total_memory_bytes = 123456789;
    return stat;
}

// A negative change gets no "(+ …)": deadline missed {2, -3} shows "2" and current_count {3, -1}
// shows "3". The incompatible-QoS policy id of -1 is expected as a signed "-1".
DDSMonitoring_SimpleDataWriterEntityStatistics writer_stat() {
    DDSMonitoring_SimpleDataWriterEntityStatistics stat{};
    stat.sent_sample_count = {42, 2};
    stat.sent_sample_bytes = {4200, 0};
    stat.liveliness_lost_status = {5, 1};
    stat.offered_deadline_missed_status = {2, -3};
    stat.offered_incompatible_qos_status = {4, 0, -1};
    stat.publication_matched_status = {{6, 2}, {3, -1}};
    return stat;
}

// last_reason 2 is expected as REJECTED_BY_SAMPLES_LIMIT. The requested-QoS policy id 4294967295
// is expected unsigned, not as -1.
DDSMonitoring_SimpleDataReaderEntityStatistics reader_stat() {
    DDSMonitoring_SimpleDataReaderEntityStatistics stat{};
    stat.recv_sample_count = {99, 9};
    stat.recv_sample_bytes = {9900, 0};
    stat.sample_rejected_status = {3, 1, 2};
    stat.liveliness_changed_status = {{1, 1}, {0, -1}};
    stat.requested_deadline_missed_status = {8, 0};
    stat.requested_incompatible_qos_status = {2, 2, 4294967295u};
    stat.sample_lost_status = {{11, 4}, 0};
    stat.subscription_matched_status = {{3, 2}, {3, 0}};
    return stat;
}

class DetailInfoTest : public WindowTest {
protected:
    // The panel is built on the fixture's builder, and every record receives its statistics sample
    // first, so each test starts with records that have statistics.
    void SetUp() override {
        WindowTest::SetUp();
        panel = new DetailInfo(builder);
        participant.update(&participant_stat_sample);
        writer.update(&writer_stat_sample);
        reader.update(&reader_stat_sample);
    }
    // The panel is deleted before the window fixture tears down its widgets. After that, the test
    // fails if GTK logged any warning during it.
    void TearDown() override {
        delete panel;
        WindowTest::TearDown();
        EXPECT_TRUE(warnings.messages().empty()) << warnings.messages().front();
    }

    // Rows are read back from the tree store itself, so they do not depend on how the view expands
    // or sorts them.
    std::vector<Row> rows() { return rows_of(GTK_TREE_MODEL(object("detail_info_tree_store"))); }
    std::string status_text() { return buffer_text(GTK_TEXT_BUFFER(object("status_info_buffer"))); }
    bool visible(const char *id) { return gtk_widget_get_visible(GTK_WIDGET(object(id))); }

    GtkWarnings warnings;
    DetailInfo *panel = nullptr;
    DDSMonitoring_SimpleDomainParticipantEntityStatistics participant_stat_sample = participant_stat();
    DDSMonitoring_SimpleDataWriterEntityStatistics writer_stat_sample = writer_stat();
    DDSMonitoring_SimpleDataReaderEntityStatistics reader_stat_sample = reader_stat();
    DomainParticipantInfo participant{&PARTICIPANT_KEY, true};
    DataWriterInfo writer{&WRITER_KEY, true};
    DataReaderInfo reader{&READER_KEY, true};
};

// The value of the row with this label under the top-level row `group` (null: a top-level
// row), "<no row>" when there is none.
std::string value_of(const std::vector<Row> &rows, const char *group, const char *label) {
    // Walks the rows in order, remembering the last depth-0 label as the current group. A depth-1
    // row matches only under the named group, and the first match wins.
    std::string current_group;
    for (const Row &row : rows) {
        if (row.depth == 0) current_group = row.label;
        bool in_place = group == nullptr ? row.depth == 0 : row.depth == 1 && current_group == group;
        if (in_place && row.label == label) return row.value;
    }
    return "<no row>";
}

// Top-level counters show "value (+ change)". "process" is a group row with an empty value, and
// its CPU and memory rows sit one level below it.
TEST_F(DetailInfoTest, ParticipantRowsShowCountsCpuTimeAndMemory) {
    panel->set_target(&participant);

    EXPECT_EQ(rows(), (std::vector<Row>{
                          {0, "sent_sample_count", "1500 (+ 20)"},
                          {0, "sent_sample_bytes", "1500"},
                          {0, "recv_sample_count", "7 (+ 7)"},
                          {0, "recv_sample_bytes", "18446744073709551615 (+ 1)"},
                          {0, "process", ""},
                          {1, "user_cpu_time", "12.500 sec (+ 0.250 sec)"},
                          {1, "kernel_cpu_time", "12.500 sec"},
                          {1, "total_memory_bytes", "123456 KB"},
                      }));
}

// Each status struct becomes a group row with its fields below it, while plain counters stay
// top-level rows.
TEST_F(DetailInfoTest, WriterRowsHideDroppingCountsAndShowASignedPolicyId) {
    panel->set_target(&writer);

    EXPECT_EQ(rows(), (std::vector<Row>{
                          {0, "sent_sample_count", "42 (+ 2)"},
                          {0, "sent_sample_bytes", "4200"},
                          {0, "liveliness_lost_status", "5 (+ 1)"},
                          {0, "offered_deadline_missed_status", "2"},
                          {0, "offered_incompatible_qos_status", ""},
                          {1, "total_count", "4"},
                          {1, "last_policy_id", "-1"},
                          {0, "publication_matched_status", ""},
                          {1, "total_count", "6 (+ 2)"},
                          {1, "current_count", "3"},
                      }));
}

// The rejection reason is written as its enumerator name. The policy id keeps its unsigned value.
TEST_F(DetailInfoTest, ReaderRowsNameTheReasonAndShowAnUnsignedPolicyId) {
    panel->set_target(&reader);

    EXPECT_EQ(rows(), (std::vector<Row>{
                          {0, "recv_sample_count", "99 (+ 9)"},
                          {0, "recv_sample_bytes", "9900"},
                          {0, "sample_rejected_status", ""},
                          {1, "total_count", "3 (+ 1)"},
                          {1, "last_reason", "REJECTED_BY_SAMPLES_LIMIT"},
                          {0, "liveliness_changed_status", ""},
                          {1, "alive_count", "1 (+ 1)"},
                          {1, "not_alive_count", "0"},
                          {0, "requested_deadline_missed_status", ""},
                          {1, "total_count", "8"},
                          {0, "requested_incompatible_qos_status", ""},
                          {1, "total_count", "2 (+ 2)"},
                          {1, "last_policy_id", "4294967295"},
                          {0, "sample_lost_status", ""},
                          {1, "total_count", "11 (+ 4)"},
                          {0, "subscription_matched_status", ""},
                          {1, "total_count", "3 (+ 2)"},
                          {1, "current_count", "3"},
                      }));
}

// Copies the text's bytes without a terminator and sets size to the text's length; the rest of the
// sample stays zero. The text must fit in user_data.value.
template <typename Sample>
Sample with_user_data(const std::string &text) {
    Sample sample{};
    memcpy(sample.user_data.value, text.data(), text.size());
    sample.user_data.size = static_cast<uint32_t>(text.size());
    return sample;
}

// A ROS 2 writer's or reader's type hash and a ROS 2 participant's enclave come first, above the
// statistics, and follow the record's changes.
TEST_F(DetailInfoTest, RosRowsShowATypeHashOrAnEnclaveFirst) {
    // The hash is "RIHS01_" followed by 64 characters; the writer's user data carries it as
    // "typehash=<hash>;".
    const std::string hash = "RIHS01_" + std::string(64, 'c');
    auto ros_writer = with_user_data<dds_PublicationBuiltinTopicData>("typehash=" + hash + ";");
    writer.update(&ros_writer);
    panel->set_target(&writer);
    std::vector<Row> drawn = rows();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front(), (Row{0, "ROS 2 type hash", hash}));
    EXPECT_EQ(value_of(drawn, nullptr, "sent_sample_count"), "42 (+ 2)");

    auto ros_participant = with_user_data<dds_ParticipantBuiltinTopicData>("enclave=/;");
    participant.update(&ros_participant);
    panel->set_target(&participant);
    EXPECT_EQ(rows().front(), (Row{0, "ROS 2 enclave", "/"}));

    // The reader has no hash yet, so it gets no ROS row. Then the hash arrives through a
    // description event alone (update_desc), and the row must still be put first. Empty user data
    // removes the row again, so recv_sample_count is back on top.
    panel->set_target(&reader);
    EXPECT_EQ(value_of(rows(), nullptr, "ROS 2 type hash"), "<no row>");
    auto ros_reader = with_user_data<dds_SubscriptionBuiltinTopicData>("typehash=" + hash + ";");
    reader.update(&ros_reader);
    panel->update_desc(&reader);
    EXPECT_EQ(rows().front(), (Row{0, "ROS 2 type hash", hash})) << "a hash that came later comes first too";
    auto plain_reader = with_user_data<dds_SubscriptionBuiltinTopicData>("");
    reader.update(&plain_reader);
    panel->update_desc(&reader);
    EXPECT_EQ(value_of(rows(), nullptr, "ROS 2 type hash"), "<no row>");
    EXPECT_EQ(rows().front(), (Row{0, "recv_sample_count", "99 (+ 9)"}));
}

// Each case changes one field of a fresh sample. 999 bytes rounds down to "0 KB". {0, 999999999}
// with a change of one nanosecond prints as "1.000 sec (+ 0.000 sec)". A change of -1 second drops
// the suffix.
TEST_F(DetailInfoTest, ValueTextsAtTheirEdges) {
    struct Case {
        std::function<void(DDSMonitoring_SimpleDomainParticipantEntityStatistics &)> change;
        const char *group;
        const char *label;
        const char *value;
    };
    const Case cases[] = {
        {[](auto &s) { s.sent_sample_count = {0, 0}; }, nullptr, "sent_sample_count", "0"},
        {[](auto &s) { s.total_memory_bytes = 999; }, "process", "total_memory_bytes", "0 KB"},
        {[](auto &s) { s.total_memory_bytes = 1000; }, "process", "total_memory_bytes", "1 KB"},
        {[](auto &s) { s.user_cpu_time = {{0, 999999999}, {0, 1}}; }, "process", "user_cpu_time",
         "1.000 sec (+ 0.000 sec)"},
        {[](auto &s) { s.user_cpu_time = {{3, 0}, {-1, 0}}; }, "process", "user_cpu_time", "3.000 sec"},
    };
    for (const Case &c : cases) {
        // Starts from a fresh sample in each round, so an earlier case's change does not carry
        // into the next one.
        DDSMonitoring_SimpleDomainParticipantEntityStatistics stat = participant_stat();
        c.change(stat);
        participant.update(&stat);
        panel->set_target(&participant);
        EXPECT_EQ(value_of(rows(), c.group, c.label), c.value) << c.label;
    }
}

// Only reasons 0 to 3 get a last_reason row; 4, 7 and -1 get none. total_count is drawn either
// way.
TEST_F(DetailInfoTest, ReasonRowNamesTheKnownReasonsOnly) {
    const std::pair<int32_t, const char *> cases[] = {
        {0, "NOT_REJECTED"},
        {1, "REJECTED_BY_INSTANCES_LIMIT"},
        {2, "REJECTED_BY_SAMPLES_LIMIT"},
        {3, "REJECTED_BY_SAMPLES_PER_INSTANCE_LIMIT"},
        {4, "<no row>"},
        {7, "<no row>"},
        {-1, "<no row>"},
    };
    for (const auto &[reason, text] : cases) {
        reader_stat_sample.sample_rejected_status.last_reason = reason;
        reader.update(&reader_stat_sample);
        panel->set_target(&reader);
        EXPECT_EQ(value_of(rows(), "sample_rejected_status", "last_reason"), text) << reason;
        EXPECT_EQ(value_of(rows(), "sample_rejected_status", "total_count"), "3 (+ 1)") << reason;
    }
}

// A participant's status ignores its message and reads only "OK" or "Disposed". A writer or reader
// shows "OK" when alive with no message, the message alone when alive, and "Disposed", a blank
// line and the message when disposed. An invalid byte comes out as the UTF-8 replacement
// character.
TEST_F(DetailInfoTest, StatusTextFollowsAliveFlagAndMessage) {
    struct Case {
        std::function<void(DetailInfo &)> select;
        EntityInfo *record;
        bool alive;
        const char *message;
        const char *text;
    };
    const Case cases[] = {
        {[this](DetailInfo &p) { p.set_target(&participant); }, &participant, true, "ignored", "OK"},
        {[this](DetailInfo &p) { p.set_target(&participant); }, &participant, false, "ignored", "Disposed"},
        {[this](DetailInfo &p) { p.set_target(&writer); }, &writer, true, "", "OK"},
        {[this](DetailInfo &p) { p.set_target(&reader); }, &reader, true, "", "OK"},
        {[this](DetailInfo &p) { p.set_target(&writer); }, &writer, true, "QoS mismatch", "QoS mismatch"},
        {[this](DetailInfo &p) { p.set_target(&reader); }, &reader, false, "", "Disposed"},
        {[this](DetailInfo &p) { p.set_target(&writer); }, &writer, false, "QoS mismatch",
         "Disposed\n\nQoS mismatch"},
        {[this](DetailInfo &p) { p.set_target(&reader); }, &reader, false, "bad \xff byte",
         "Disposed\n\nbad \xef\xbf\xbd byte"},
    };
    for (const Case &c : cases) {
        // The record is changed before it is selected, because set_target reads the alive flag and
        // message as they are at that moment.
        c.record->set_alive(c.alive);
        c.record->set_status_message(c.message);
        c.select(*panel);
        EXPECT_EQ(status_text(), c.text) << c.message;
    }
}

// The page stays hidden until a target is set. Afterwards both boxes are visible, and each
// top-level row with children is expanded.
TEST_F(DetailInfoTest, SelectionExpandsEveryGroupAndShowsThePage) {
    EXPECT_FALSE(visible("detail_info_box"));
    panel->set_target(&reader);

    EXPECT_TRUE(visible("detail_info_box"));
    EXPECT_TRUE(visible("data_capture_box"));
    GtkTreeView *view = GTK_TREE_VIEW(object("detail_info_tree"));
    GtkTreeModel *model = gtk_tree_view_get_model(view);
    GtkTreeIter row;
    // Only top-level rows are walked, since the group rows are all at depth 0.
    for (bool valid = gtk_tree_model_get_iter_first(model, &row); valid; valid = gtk_tree_model_iter_next(model, &row)) {
        if (!gtk_tree_model_iter_has_child(model, &row)) continue;
        GtkTreePath *path = gtk_tree_model_get_path(model, &row);
        EXPECT_TRUE(gtk_tree_view_row_expanded(view, path)) << text_at(model, &row, 0);
        gtk_tree_path_free(path);
    }
}

// Switching targets rebuilds the tree, so coming back to the participant yields exactly its
// earlier rows, with no reader rows left behind.
TEST_F(DetailInfoTest, SelectingAnotherRecordRedrawsFromScratch) {
    panel->set_target(&participant);
    std::vector<Row> participant_rows = rows();
    panel->set_target(&reader);
    panel->set_target(&participant);

    EXPECT_EQ(rows(), participant_rows);
    EXPECT_TRUE(panel->is_target(&participant));
    EXPECT_FALSE(panel->is_target(&reader));
}

// The iterator to the first row is taken before the statistics event. It must still point at that
// row afterwards and show the new value. Clearing the store and calling update_tree(true) then
// rebuilds it, and the rebuilt rows must equal the refreshed ones.
TEST_F(DetailInfoTest, StatisticsEventRefreshesRowsInPlace) {
    panel->set_target(&reader);
    GtkTreeModel *model = GTK_TREE_MODEL(object("detail_info_tree_store"));
    GtkTreeIter first;
    ASSERT_TRUE(gtk_tree_model_get_iter_first(model, &first));

    reader_stat_sample.recv_sample_count = {120, 21};
    // A current_count of {2, -1} must show "2": the negative change is left out.
    reader_stat_sample.subscription_matched_status.current_count = {2, -1};
    reader.update(&reader_stat_sample);
    panel->update_stat(&reader);

    std::vector<Row> refreshed = rows();
    EXPECT_EQ(text_at(model, &first, 1), "120 (+ 21)") << "the first row is updated, not replaced";
    EXPECT_EQ(value_of(refreshed, "subscription_matched_status", "current_count"), "2");
    gtk_tree_store_clear(GTK_TREE_STORE(model));
    panel->update_tree(true);
    EXPECT_EQ(refreshed, rows()) << "a refresh ends where a rebuild does";
}

// On a refresh, unknown reason 4 leaves the earlier last_reason text in place while total_count
// moves to "4 (+ 1)". A rebuild, by contrast, draws no reason row for 4.
TEST_F(DetailInfoTest, RefreshWithAnUnknownReasonKeepsTheEarlierReasonRow) {
    panel->set_target(&reader);
    reader_stat_sample.sample_rejected_status = {4, 1, 9};
    reader.update(&reader_stat_sample);
    panel->update_stat(&reader);

    std::vector<Row> refreshed = rows();
    EXPECT_EQ(value_of(refreshed, "sample_rejected_status", "total_count"), "4 (+ 1)");
    EXPECT_EQ(value_of(refreshed, "sample_rejected_status", "last_reason"), "REJECTED_BY_SAMPLES_LIMIT");
}

// The record's statistics change along with its alive flag, but only update_desc is called. The
// status follows while the tree keeps the old values until update_stat.
TEST_F(DetailInfoTest, DescriptionEventRefreshesStatusButDrawsTheKeptStatistics) {
    panel->set_target(&writer);
    std::vector<Row> before = rows();

    writer.set_alive(false);
    writer_stat_sample.sent_sample_count = {1000, 958};
    writer.update(&writer_stat_sample);
    panel->update_desc(&writer);

    EXPECT_EQ(status_text(), "Disposed");
    EXPECT_EQ(rows(), before) << "the tree shows the copy taken at the last statistics event";
    panel->update_stat(&writer);
    EXPECT_EQ(value_of(rows(), nullptr, "sent_sample_count"), "1000 (+ 958)");
}

// Reset empties the tree and hides both boxes but leaves the status text. is_target is then false
// for any argument, null included.
TEST_F(DetailInfoTest, ResetClearsTheTreeAndHidesThePageKeepingTheStatusText) {
    writer.set_status_message("QoS mismatch");
    panel->set_target(&writer);
    panel->reset_target();

    EXPECT_TRUE(rows().empty());
    EXPECT_FALSE(visible("detail_info_box"));
    EXPECT_FALSE(visible("data_capture_box"));
    EXPECT_EQ(status_text(), "QoS mismatch");
    EXPECT_FALSE(panel->is_target(&writer));
    EXPECT_FALSE(panel->is_target(nullptr));
}

// other_writer has the same key as the target writer but is a separate object. The panel therefore
// compares records, not keys. Each event must throw this exact message and leave the rows and
// status as they were.
TEST_F(DetailInfoTest, EventsForANonTargetThrowAndChangeNothing) {
    DataWriterInfo other_writer(&WRITER_KEY, false);
    const std::function<void()> events[] = {
        [&] { panel->update_stat(&other_writer); },
        [&] { panel->update_desc(&other_writer); },
        [&] { panel->update_stat(&reader); },
        [&] { panel->update_desc(&participant); },
    };
    panel->set_target(&writer);
    std::vector<Row> before = rows();
    for (const auto &event : events) {
        try {
            event();
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error &error) {
            EXPECT_STREQ(error.what(), "Received non-target entity info");
        }
        EXPECT_EQ(rows(), before);
        EXPECT_EQ(status_text(), "OK");
    }

    panel->reset_target();
    // Once reset, the panel has no target, so even the record it last showed is refused.
    EXPECT_THROW(panel->update_stat(&writer), std::runtime_error) << "no target after reset";
}

// An empty builder fails on the page first. With a page present but the tree id naming a GtkLabel,
// the constructor fails on the tree view's type instead.
TEST_F(DetailInfoTest, MissingOrMistypedWidgetIsNamed) {
    GtkBuilder *empty = gtk_builder_new();
    try {
        DetailInfo panel_without_widgets(empty);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "Cannot get detail info page");
    }
    g_object_unref(empty);

    GtkBuilder *mistyped = gtk_builder_new_from_string(
        "<interface><object class='GtkBox' id='detail_info_box'/>"
        "<object class='GtkLabel' id='detail_info_tree'/></interface>",
        -1);
    try {
        DetailInfo panel_with_a_label(mistyped);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "Cannot get detail info treeview object");
    }
    g_object_unref(mistyped);
}

}  // namespace
}  // namespace ui_test
