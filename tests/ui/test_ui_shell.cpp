// The window as a whole: the singleton, the main loop, the selection routed to the QoS tree and
// the detail panel, and the adaptor carrying monitor events onto the main loop.
#include <algorithm>
#include <cstring>
#include <functional>

#include "../monitor/monitor_fixture.h"
#include "detail_info.h"
#include "entity_rows.h"
#include "qos_tree.h"
#include "record_sweep.h"
#include "ui_fixture.h"

using namespace ui_test;
using namespace monitor_test;

namespace {

std::string key_text(const DDS_EntityKey_t &key) {
    char text[ENTITY_KEY_TEXT_LENGTH + 1];
    entity_key_tostr(&key, text);
    return text;
}

// Finds the row whose EntityId (column 1) is entity_id, or the host row whose text (column 0)
// is host when entity_id is empty.
bool find_row(GtkTreeModel *model, GtkTreeIter *parent, const std::string &entity_id,
              const std::string &host, GtkTreeIter *out) {
    GtkTreeIter child;
    for (bool valid = gtk_tree_model_iter_children(model, &child, parent); valid;
         valid = gtk_tree_model_iter_next(model, &child)) {
        bool match = entity_id.empty() ? text_at(model, &child, 0) == host && parent == nullptr
                                       : text_at(model, &child, 1) == entity_id;
        if (match || find_row(model, &child, entity_id, host, out)) {
            if (match) *out = child;
            return true;
        }
    }
    return false;
}

class Window : public UiTest {
protected:
    GtkTreeView *entity_view() { return GTK_TREE_VIEW(object("entity_tree")); }
    // Puts the entity tree's cursor on a row, as a click would.
    void select(const std::string &entity_id, const std::string &host = "") {
        GtkTreeModel *sorted = gtk_tree_view_get_model(entity_view());
        GtkTreeIter row;
        ASSERT_TRUE(find_row(sorted, nullptr, entity_id, host, &row)) << entity_id << host;
        GtkTreePath *path = gtk_tree_model_get_path(sorted, &row);
        gtk_tree_view_expand_to_path(entity_view(), path);
        gtk_tree_view_set_cursor(entity_view(), path, nullptr, FALSE);
        gtk_tree_path_free(path);
        run_until_idle();
    }
    // Adds a row the monitor does not know to the store, under the first host row.
    std::string add_foreign_row(const DDS_EntityKey_t &key) {
        GtkTreeStore *store = GTK_TREE_STORE(object("entity_tree_store"));
        GtkTreeIter host, row;
        EXPECT_TRUE(gtk_tree_model_get_iter_first(GTK_TREE_MODEL(store), &host));
        std::string text = key_text(key);
        gtk_tree_store_insert_with_values(store, &row, &host, -1, 0, "DataWriter", 1, text.c_str(), 9, TRUE, -1);
        return text;
    }
    void discover_pair() {
        inject_participant(make_key(7), "name=talker;");
        settle();
        inject_writer(writer_key(7, 1), publication("chatter", "std_msgs::String"));
        inject_reader(reader_key(7, 2), subscription("chatter", "std_msgs::String"));
        settle();
    }
    bool visible(const char *id) { return gtk_widget_get_visible(GTK_WIDGET(object(id))); }
    void show_builtin(bool show) {
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(object("cb_builtin")), show);
        run_until_idle();
    }
    std::string status_text() { return buffer_text(GTK_TEXT_BUFFER(object("status_info_buffer"))); }
    void describe_writer(const DDS_EntityKey_t &key, int32_t history_depth) {
        char topic[] = "chatter";
        char type[] = "std_msgs::String";
        DDSMonitoring_DataWriterDescription desc{};
        desc.topic_name = topic;
        desc.type_name = type;
        desc.qos.reliability.kind = dds_RELIABLE_RELIABILITY_QOS;
        desc.qos.history.depth = history_depth;
        inject_writer_description(key, desc);
        settle();
    }
    // Runs the main loop until the window has been laid out and drawn.
    void draw() {
        gtk_test_widget_wait_for_draw(GTK_WIDGET(object("window")));
        run_until_idle();
    }
    // A cell of the entity tree's row with this EntityId, as the view shows it.
    std::string cell(const std::string &entity_id, int column) {
        GtkTreeModel *store = model("entity_tree_store");
        GtkTreeIter row;
        if (!find_row(store, nullptr, entity_id, "", &row)) return "<no row>";
        return entity_cell(ui->builder, store, &row, column);
    }
    // The four statistics cells of the row, space-separated.
    std::string statistics_cells(const std::string &entity_id) {
        return cell(entity_id, COL_SCOUNT) + " " + cell(entity_id, COL_SSIZE) + " " + cell(entity_id, COL_RCOUNT) +
               " " + cell(entity_id, COL_RSIZE);
    }
};

TEST_F(Window, IsMadeOnceWithItsTitle) {
    EXPECT_EQ(UI::get_instance(), ui);
    GtkWindow *window = GTK_WINDOW(object("window"));
    EXPECT_STREQ(gtk_window_get_title(window), "VodazADA Monitor 2.0");
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(window)));
    GList *toplevels = gtk_window_list_toplevels();
    int monitors = 0;
    for (GList *item = toplevels; item != nullptr; item = item->next)
        if (GTK_IS_WINDOW(item->data) && g_strcmp0(gtk_window_get_title(GTK_WINDOW(item->data)), "VodazADA Monitor 2.0") == 0)
            ++monitors;
    g_list_free(toplevels);
    EXPECT_EQ(monitors, 1);
}

TEST_F(Window, ClosingItEndsTheMainLoop) {
    g_idle_add([](gpointer window) -> gboolean {
        gtk_widget_destroy(GTK_WIDGET(window));
        return G_SOURCE_REMOVE;
    }, object("window"));
    ui->start();  // returns once the window is gone
    SUCCEED();
}

TEST_F(Window, SelectingRowsRoutesTheRecordToBothViews) {
    discover_pair();
    DataWriterInfo *writer = orrery_monitor_get_instance()->writers.find(writer_key(7, 1));
    select(key_text(writer_key(7, 1)));
    EXPECT_EQ(ui->target, writer);
    EXPECT_TRUE(visible("qos_tree"));
    EXPECT_TRUE(visible("detail_info_box"));
    EXPECT_FALSE(rows_of(model("qos_tree_store")).empty());

    // The same row again draws nothing anew.
    gtk_tree_store_clear(GTK_TREE_STORE(object("qos_tree_store")));
    select(key_text(reader_key(7, 2)));
    select(key_text(writer_key(7, 1)));
    EXPECT_FALSE(rows_of(model("qos_tree_store")).empty());
    gtk_tree_store_clear(GTK_TREE_STORE(object("qos_tree_store")));
    g_signal_emit_by_name(entity_view(), "cursor-changed");
    EXPECT_TRUE(rows_of(model("qos_tree_store")).empty());

    select("", "7.7.7.7");
    EXPECT_EQ(ui->target, nullptr);
    EXPECT_FALSE(visible("qos_tree"));
    EXPECT_FALSE(visible("detail_info_box"));
}

TEST_F(Window, ABuiltinWriterKindIsSelectedAsAWriter) {
    inject_participant(make_key(7), "name=talker;");
    settle();
    DDS_EntityKey_t builtin = make_key(7, 0x0100c2);
    inject_writer(builtin, publication("DCPSPublication", "T"));
    settle();
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(object("cb_builtin")), TRUE);
    run_until_idle();
    select(key_text(builtin));
    EXPECT_EQ(ui->target, orrery_monitor_get_instance()->writers.find(builtin));
}

TEST_F(Window, UnknownKindsAndUnknownKeysAreLoggedAndChangeNothing) {
    discover_pair();
    select(key_text(writer_key(7, 1)));
    void *shown = ui->target;
    std::string unknown_kind = add_foreign_row(make_key(7, 0x000105));
    std::string unknown_writer = add_foreign_row(writer_key(9, 9));
    std::string unknown_reader = add_foreign_row(reader_key(9, 9));
    size_t participants = orrery_monitor_get_instance()->participants.size();
    std::string output = test_support::capture_stdout([&] {
        select(unknown_kind);
        select(unknown_writer);
        select(unknown_reader);
    });
    EXPECT_EQ(test_support::log_texts(output),
              (std::vector<std::string>{"UI Cannot update entity tree target: Unknown kind",
                                        "UI Cannot get DataWriterInfo", "UI Cannot get DataReaderInfo"}));
    EXPECT_EQ(ui->target, shown);
    EXPECT_EQ(orrery_monitor_get_instance()->participants.size(), participants) << "look-ups insert nothing";
}

TEST_F(Window, EventsBeforeTheMainLoopRunAllOnceItRuns) {
    inject_participant(make_key(7), "name=talker;");
    norvadds_testing_flush();
    inject_writer(writer_key(7, 1), publication("chatter", "T"));
    norvadds_testing_flush();
    EXPECT_TRUE(rows_of(model("entity_tree_store")).empty()) << "nothing runs before the loop";
    run_until_idle();
    EXPECT_EQ(rows_of(model("entity_tree_store")).size(), 3u) << "host, participant, writer";
}

TEST_F(Window, EventsForOtherRecordsChangeOnlyTheEntityTree) {
    discover_pair();
    select(key_text(writer_key(7, 1)));
    std::vector<Row> qos = rows_of(model("qos_tree_store"));
    std::vector<Row> details = rows_of(model("detail_info_tree_store"));

    DDSMonitoring_SimpleDataReaderEntityStatistics stat{};
    stat.recv_sample_count = {42, 2};
    inject_reader_statistics(reader_key(7, 2), stat);
    settle();
    EXPECT_EQ(rows_of(model("qos_tree_store")), qos);
    EXPECT_EQ(rows_of(model("detail_info_tree_store")), details);
}

// Applications without the monitoring agent send no statistics: until an entity's first sample
// the panel says so and its statistics cells stay empty, instead of showing zeros. The first
// sample is then shown as any other: the writer's below has a zero sample count, so its cells
// stay empty while the panel shows its counters.
TEST_F(Window, StatisticsShowOnceTheFirstSampleCame) {
    discover_pair();
    const std::vector<Row> none{{0, "no statistics", "the application does not publish monitoring data"}};
    struct Case {
        DDS_EntityKey_t key;
        std::function<void()> send_first_sample;
        Row shown_after;
        int count_column;
        const char *count_after;
    };
    const Case cases[] = {
        {make_key(7),
         [] {
             DDSMonitoring_SimpleDomainParticipantEntityStatistics stat{};
             stat.sent_sample_count = {5, 5};
             inject_participant_statistics(make_key(7), stat);
         },
         {0, "sent_sample_count", "5 (+ 5)"}, COL_SCOUNT, "5"},
        {writer_key(7, 1),
         [] {
             DDSMonitoring_SimpleDataWriterEntityStatistics stat{};
             stat.publication_matched_status.current_count = {1, 1};
             inject_writer_statistics(writer_key(7, 1), stat);
         },
         {1, "current_count", "1 (+ 1)"}, COL_SCOUNT, "<unset>"},
        {reader_key(7, 2),
         [] {
             DDSMonitoring_SimpleDataReaderEntityStatistics stat{};
             stat.recv_sample_count = {3, 3};
             inject_reader_statistics(reader_key(7, 2), stat);
         },
         {0, "recv_sample_count", "3 (+ 3)"}, COL_RCOUNT, "3"},
    };
    for (const Case &c : cases) {
        std::string id = key_text(c.key);
        select(id);
        EXPECT_EQ(rows_of(model("detail_info_tree_store")), none) << id;
        EXPECT_EQ(statistics_cells(id), "<unset> <unset> <unset> <unset>") << id;

        c.send_first_sample();
        settle();
        std::vector<Row> after = rows_of(model("detail_info_tree_store"));
        EXPECT_NE(std::find(after.begin(), after.end(), c.shown_after), after.end()) << id;
        EXPECT_EQ(std::find(after.begin(), after.end(), none.front()), after.end()) << id;
        EXPECT_GT(after.size(), 4u) << id;
        EXPECT_EQ(cell(id, c.count_column), c.count_after) << id;
    }
}

TEST_F(Window, OnlyADescriptionRefreshesTheShownQos) {
    discover_pair();
    select(key_text(writer_key(7, 1)));
    std::vector<Row> before = rows_of(model("qos_tree_store"));
    ASSERT_NE(std::find(before.begin(), before.end(), Row{0, "history", "UNKNOWN"}), before.end());

    dds_PublicationBuiltinTopicData changed = publication("chatter", "std_msgs::String");
    changed.durability.kind = dds_PERSISTENT_DURABILITY_QOS;
    inject_writer(writer_key(7, 1), changed);
    settle();
    EXPECT_EQ(rows_of(model("qos_tree_store")), before) << "information events leave the QoS tree";

    describe_writer(writer_key(7, 1), 7);
    std::vector<Row> after = rows_of(model("qos_tree_store"));
    EXPECT_NE(std::find(after.begin(), after.end(), Row{1, "depth", "7"}), after.end());
}

TEST_F(Window, AFailedTreeUpdateIsLoggedAndTheLoopGoesOn) {
    std::string output = test_support::capture_stdout([&] {
        inject_writer(writer_key(7, 1), publication("chatter", "T"));  // before its participant
        settle();
    });
    EXPECT_EQ(test_support::log_texts(output), (std::vector<std::string>{"UI Cannot find Host from EntityTree"}));
    EXPECT_NE(output.find(" WARN "), std::string::npos) << output;

    inject_participant(make_key(7), "name=talker;");
    settle();
    EXPECT_EQ(rows_of(model("entity_tree_store")).size(), 3u) << "host, participant and the waiting writer";
}

// A new host or participant is shown open; a participant the user closed stays closed.
TEST_F(Window, NewHostsAndParticipantsAreShownOpen) {
    discover_pair();
    GtkTreeModel *sorted = gtk_tree_view_get_model(entity_view());
    GtkTreeIter host, participant;
    ASSERT_TRUE(find_row(sorted, nullptr, "", "7.7.7.7", &host));
    ASSERT_TRUE(find_row(sorted, nullptr, key_text(make_key(7)), "", &participant));
    GtkTreePath *host_path = gtk_tree_model_get_path(sorted, &host);
    GtkTreePath *participant_path = gtk_tree_model_get_path(sorted, &participant);
    EXPECT_TRUE(gtk_tree_view_row_expanded(entity_view(), host_path));
    EXPECT_TRUE(gtk_tree_view_row_expanded(entity_view(), participant_path));

    gtk_tree_view_collapse_row(entity_view(), participant_path);
    inject_writer(writer_key(7, 3), publication("other", "T"));
    settle();
    EXPECT_FALSE(gtk_tree_view_row_expanded(entity_view(), participant_path));
    gtk_tree_path_free(host_path);
    gtk_tree_path_free(participant_path);
}

// When the selected row leaves the tree (its writer disposed, or hidden again by "Show builtin
// entity"), GTK puts the cursor on a neighbouring row: the panes stay on the writer the user
// chose, and no other row is shown selected. A row the user picks afterwards is shown.
TEST_F(Window, PanesKeepTheWriterWhoseRowLeavesTheTree) {
    discover_pair();
    DDS_EntityKey_t builtin = make_key(7, 0x0100c2);
    inject_writer(builtin, publication("DCPSPublication", "T"));
    settle();
    struct Departure {
        const char *how;
        DDS_EntityKey_t writer;
        bool disposed;  // else hidden by the builtin filter
        const char *status;
    };
    const Departure departures[] = {
        {"disposed", writer_key(7, 1), true, "Disposed"},
        {"filtered out", builtin, false, "OK"},
    };
    orrery_monitor *monitor = orrery_monitor_get_instance();
    GtkWarnings warnings;
    for (const Departure &departure : departures) {
        SCOPED_TRACE(departure.how);
        show_builtin(true);
        select(key_text(departure.writer));
        DataWriterInfo *writer = monitor->writers.find(departure.writer);
        ASSERT_EQ(ui->target, writer);
        std::vector<Row> qos = rows_of(model("qos_tree_store"));

        if (departure.disposed)
            dispose_writer(departure.writer);
        else
            show_builtin(false);
        settle();
        EXPECT_EQ(ui->target, writer);
        EXPECT_TRUE(ui->qos_tree->is_target(writer));
        EXPECT_TRUE(ui->detail_info->is_target(writer));
        EXPECT_EQ(rows_of(model("qos_tree_store")), qos);
        EXPECT_EQ(status_text(), departure.status);
        EXPECT_EQ(gtk_tree_selection_count_selected_rows(gtk_tree_view_get_selection(entity_view())), 0);

        select(key_text(reader_key(7, 2)));
        EXPECT_EQ(ui->target, monitor->readers.find(reader_key(7, 2)));
    }
    EXPECT_EQ(warnings.messages(), std::vector<std::string>{});
}

// The Matches section of the selected writer: each reader of its topic with DDS's verdict and
// its reasons, rewritten when a reader of the topic comes or leaves; none for a participant.
TEST_F(Window, TheMatchesSectionGivesEachReadersVerdictAndFollowsTheTopic) {
    discover_pair();
    dds_SubscriptionBuiltinTopicData apart = subscription("chatter", "std_msgs::String");
    apart.match_info = dds_EndpointMatchInfo_create();
    dds_EndpointMatchInfo_add_partition(apart.match_info, "b");
    inject_reader(reader_key(7, 3), apart);
    dds_EndpointMatchInfo_delete(apart.match_info);
    settle();
    auto matches = [&] { return buffer_text(GTK_TEXT_BUFFER(object("matches_info_buffer"))); };
    const std::string on_talker = " of " + orrery_monitor_get_instance()->participants.find(make_key(7))->name +
                                  " on 7.7.7.7";

    select(key_text(writer_key(7, 1)));
    EXPECT_TRUE(visible("matches_info_textview"));
    EXPECT_EQ(matches(), "Matches\n  reader " + key_text(reader_key(7, 2)) + on_talker + ": matches\n  reader " +
                             key_text(reader_key(7, 3)) + on_talker +
                             ": will not match\n    partitions differ: writer [''], reader ['b']");
    dispose_reader(reader_key(7, 2));
    settle();
    EXPECT_EQ(matches(), "Matches\n  reader " + key_text(reader_key(7, 3)) + on_talker +
                             ": will not match\n    partitions differ: writer [''], reader ['b']");
    select(key_text(make_key(7)));
    EXPECT_FALSE(visible("matches_info_textview"));
}

// The Data Capture page is there for a writer or reader only, and its capture runs only while
// the switch is on and the page in front; on the in-process transport it says that capture is
// not available there.
TEST_F(Window, TheDataCapturePageFollowsTheSelectionSwitchAndPage) {
    discover_pair();
    GtkWarnings warnings;
    GtkNotebook *notebook = GTK_NOTEBOOK(object("detail_notebook"));
    GtkWidget *page = GTK_WIDGET(object("detail_info_capture_box"));
    GtkSwitch *capture_switch = GTK_SWITCH(object("data_capture_switch"));
    auto status = [&] { return std::string(gtk_label_get_text(GTK_LABEL(object("data_capture_status")))); };
    auto polled = [] {
        for (int round = 0; round < 3; ++round) {
            g_usleep(60000);
            run_until_idle();
        }
    };
    const std::string switched_off =
        "Switch on to capture the samples of 'chatter'. While it runs, a capture reader joins the domain: peers "
        "see it as a subscriber.";

    select(key_text(writer_key(7, 1)));
    EXPECT_TRUE(gtk_widget_get_visible(page));
    EXPECT_EQ(status(), switched_off);
    gtk_switch_set_active(capture_switch, TRUE);
    polled();
    EXPECT_EQ(status(), switched_off) << "the page is not in front";

    gtk_notebook_set_current_page(notebook, gtk_notebook_page_num(notebook, page));
    polled();
    EXPECT_EQ(status(), "data capture is not available with this DDS transport");
    EXPECT_FALSE(visible("data_capture_raw_button"));

    select(key_text(reader_key(7, 2)));
    polled();
    EXPECT_EQ(status(), "data capture is not available with this DDS transport") << "the reader's own capture";
    gtk_switch_set_active(capture_switch, FALSE);
    run_until_idle();
    EXPECT_EQ(status(), switched_off);

    select(key_text(make_key(7)));
    EXPECT_FALSE(gtk_widget_get_visible(page));
    EXPECT_EQ(warnings.messages(), std::vector<std::string>{});
}

// Records swept out for the retention leave the window: their rows, a host row left empty, and
// the panes that showed one of them. The rest stays; GTK warns of nothing (a stale row would).
TEST_F(Window, SweptRecordsLeaveTheTreeTheirEmptyHostAndThePanes) {
    discover_pair();  // participant 7 on host 7.7.7.7, its writer and reader
    DDS_EntityKey_t neighbour = make_key(7), lone = make_key(9);
    neighbour.value[11] = 8;
    inject_participant(neighbour, "name=neighbour;");
    inject_participant(lone, "name=lone;");
    settle();
    DDSMonitoring_SimpleDataWriterEntityStatistics stat{};
    stat.sent_sample_count = {5, 5};
    inject_writer_statistics(writer_key(7, 1), stat);
    settle();
    select(key_text(writer_key(7, 1)));
    GtkWarnings warnings;

    dispose_participant(make_key(7));
    dispose_participant(lone);
    settle();
    ASSERT_NE(ui->target, nullptr) << "a disposed entity stays shown until it is swept out";
    inject_writer_statistics(writer_key(7, 1), stat);  // still queued when the sweep comes
    norvadds_testing_flush();
    EXPECT_EQ(sweep_records(orrery_monitor_get_instance(), EntityInfo::Clock::now() + std::chrono::seconds(61),
                            std::chrono::seconds(60)),
              4u);
    settle();

    GtkTreeModel *store = model("entity_tree_store");
    GtkTreeIter row;
    for (const DDS_EntityKey_t &gone : {make_key(7), writer_key(7, 1), reader_key(7, 2), lone})
        EXPECT_FALSE(find_row(store, nullptr, key_text(gone), "", &row)) << key_text(gone);
    EXPECT_FALSE(find_row(store, nullptr, "", "9.9.9.9", &row)) << "its host row was left empty";
    EXPECT_TRUE(find_row(store, nullptr, "", "7.7.7.7", &row));
    EXPECT_TRUE(find_row(store, nullptr, key_text(neighbour), "", &row));
    EXPECT_EQ(ui->target, nullptr);
    EXPECT_FALSE(visible("qos_tree"));
    EXPECT_FALSE(visible("detail_info_box"));
    EXPECT_EQ(warnings.messages(), std::vector<std::string>{});

    select(key_text(neighbour));
    EXPECT_EQ(ui->target, orrery_monitor_get_instance()->participants.find(neighbour));
}

// While one writer stays selected, its description sent again or changed neither opens a policy
// the user closed nor moves the QoS view's scroll position; a new selection starts with every
// row open and at the top.
TEST_F(Window, QosViewKeepsClosedPoliciesAndScrollWhileTheSelectionStays) {
    discover_pair();
    select(key_text(writer_key(7, 1)));
    describe_writer(writer_key(7, 1), 7);
    GtkTreeView *qos_view = GTK_TREE_VIEW(object("qos_tree"));
    GtkAdjustment *scroll = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(qos_view));
    GtkTreePath *reliability = gtk_tree_path_new_from_string("0");
    GtkTreePath *history = gtk_tree_path_new_from_string("1");
    EXPECT_TRUE(gtk_tree_view_row_expanded(qos_view, history)) << "fields that came with the description show open";

    gtk_tree_view_collapse_row(qos_view, reliability);
    draw();
    double bottom = gtk_adjustment_get_upper(scroll) - gtk_adjustment_get_page_size(scroll);
    ASSERT_GT(bottom, 0.0) << "the view must be able to scroll";
    gtk_adjustment_set_value(scroll, bottom / 2);
    draw();
    double offset = gtk_adjustment_get_value(scroll);
    ASSERT_GT(offset, 0.0);

    for (int32_t depth : {7, 9}) {
        SCOPED_TRACE(depth);
        describe_writer(writer_key(7, 1), depth);
        draw();
        EXPECT_FALSE(gtk_tree_view_row_expanded(qos_view, reliability));
        EXPECT_EQ(gtk_adjustment_get_value(scroll), offset);
    }
    std::vector<Row> rows = rows_of(model("qos_tree_store"));
    EXPECT_NE(std::find(rows.begin(), rows.end(), Row{1, "depth", "9"}), rows.end());

    for (const DDS_EntityKey_t &key : {reader_key(7, 2), writer_key(7, 1)}) {
        select(key_text(key));
        draw();
        EXPECT_TRUE(gtk_tree_view_row_expanded(qos_view, reliability)) << key_text(key);
        EXPECT_EQ(gtk_adjustment_get_value(scroll), 0.0) << key_text(key);
    }
    gtk_tree_path_free(reliability);
    gtk_tree_path_free(history);
}

}  // namespace
