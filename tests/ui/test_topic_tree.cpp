// The Topics view and the search entry, through the whole program with discovery samples
// injected: topic › type › writer and reader rows as endpoints come and go, their counts, the
// check buttons' rules, selection into the panes, the page keys, and the search filtering both
// views.
#include <algorithm>
#include <functional>

#include "../monitor/monitor_fixture.h"
#include "record_sweep.h"
#include "topic_tree.h"
#include "ui_fixture.h"

using namespace ui_test;
using namespace monitor_test;

namespace {

// Every row a model lists, depth first, as "<indent>cell | cell | ..." of the given columns
// (empty cells left out).
std::vector<std::string> outline(GtkTreeModel *model, const std::vector<int> &columns) {
    std::vector<std::string> lines;
    std::function<void(GtkTreeIter *, const std::string &)> visit = [&](GtkTreeIter *parent,
                                                                       const std::string &indent) {
        GtkTreeIter row;
        for (bool valid = gtk_tree_model_iter_children(model, &row, parent); valid;
             valid = gtk_tree_model_iter_next(model, &row)) {
            std::string line = indent;
            for (int column : columns) {
                std::string cell = text_at(model, &row, column);
                if (cell == "<unset>" || cell.empty()) continue;
                line += (line.size() == indent.size() ? "" : " | ") + cell;
            }
            lines.push_back(line);
            visit(&row, indent + "  ");
        }
    };
    visit(nullptr, "");
    return lines;
}

class TopicsView : public UiTest {
protected:
    GtkTreeView *topic_view() { return GTK_TREE_VIEW(object("topic_tree")); }
    GtkTreeView *host_view() { return GTK_TREE_VIEW(object("entity_tree")); }
    // What the Topics view lists, every row opened: name, counts, participant, host and key,
    // status.
    std::vector<std::string> topics_shown() {
        gtk_tree_view_expand_all(topic_view());
        return outline(gtk_tree_view_get_model(topic_view()), {0, 2, 3, 4, 1, 5});
    }
    // What the host view lists: entity and key.
    std::vector<std::string> hosts_shown() { return outline(gtk_tree_view_get_model(host_view()), {0, 1}); }
    std::string participant_name(const DDS_EntityKey_t &key) {
        return orrery_monitor_get_instance()->participants.find(key)->name;
    }
    void search(const char *text) {
        gtk_entry_set_text(GTK_ENTRY(object("tree_search")), text);
        g_signal_emit_by_name(object("tree_search"), "search-changed");
        run_until_idle();
    }
    // Every injected sample handled, and the match analysis of every topic that changed shown.
    void settle_verdicts() {
        settle();
        for (int turn = 0; turn < 100 && ui->topic_verdicts.has_stale(); ++turn) {
            g_usleep(20000);
            run_until_idle();
        }
        ASSERT_FALSE(ui->topic_verdicts.has_stale());
    }
    std::string visible_page() { return gtk_stack_get_visible_child_name(GTK_STACK(object("tree_stack"))); }
    // Participant 7 on host 7.7.7.7 with a writer and a reader of "chatter" whose durabilities
    // clash, and a reader of "chatter" whose type differs; participant 9 on 9.9.9.9 with a
    // reader of "odometry".
    void discover_domain() {
        inject_participant(make_key(7), "name=talker;");
        inject_participant(make_key(9), "name=rover;");
        settle();
        inject_writer(writer_key(7, 1), publication("chatter", "std_msgs::String"));
        dds_SubscriptionBuiltinTopicData lasting = subscription("chatter", "std_msgs::String");
        lasting.durability.kind = dds_TRANSIENT_LOCAL_DURABILITY_QOS;
        inject_reader(reader_key(7, 2), lasting);
        inject_reader(reader_key(7, 3), subscription("chatter", "std_msgs::Text"));
        inject_reader(reader_key(9, 1), subscription("odometry", "nav_msgs::Odometry"));
        settle_verdicts();
    }
};

// Rows come under topic › type in name order, with the topic's counts and each endpoint's
// participant, host, key and status; an endpoint leaving takes its type row along when it was
// the last, and the counts follow.
TEST_F(TopicsView, RowsComeUnderTopicAndTypeAndLeaveWithTheirEndpoint) {
    discover_domain();
    const std::string talker = participant_name(make_key(7)), rover = participant_name(make_key(9));
    const std::string on_talker = " | " + talker + " | 7.7.7.7 | ";
    const std::string clashing_writer =
        "    DataWriter" + on_talker + entity_key_text(writer_key(7, 1)) + " | Incompatible QoS";
    const std::string clashing_reader =
        "    DataReader" + on_talker + entity_key_text(reader_key(7, 2)) + " | Incompatible QoS";
    EXPECT_EQ(topics_shown(), (std::vector<std::string>{
                                  "chatter | 1 writer, 2 readers, 0 of 2 pairs match",
                                  "  std_msgs::String",
                                  clashing_writer,
                                  clashing_reader,
                                  "  std_msgs::Text",
                                  "    DataReader" + on_talker + entity_key_text(reader_key(7, 3)) +
                                      " | Will not match",
                                  "odometry | 0 writers, 1 reader",
                                  "  nav_msgs::Odometry",
                                  "    DataReader | " + rover + " | 9.9.9.9 | " + entity_key_text(reader_key(9, 1)),
                              }));

    const std::vector<std::string> chatter_alone = {"chatter | 1 writer, 1 reader, 0 of 1 pair matches",
                                                    "  std_msgs::String", clashing_writer, clashing_reader};
    dispose_reader(reader_key(7, 3));
    dispose_reader(reader_key(9, 1));
    settle_verdicts();
    EXPECT_EQ(topics_shown(), chatter_alone)
        << "disposed endpoints are hidden, and so are the rows left without a shown one";

    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(object("cb_show_disposed")), TRUE);
    run_until_idle();
    EXPECT_EQ(topics_shown().size(), 9u) << "the disposed ones come back with the check button";
    EXPECT_EQ(topics_shown()[6], "odometry") << "no counts for a topic without a live endpoint";

    sweep_records(orrery_monitor_get_instance(), EntityInfo::Clock::now() + std::chrono::seconds(61),
                  std::chrono::seconds(60));
    settle_verdicts();
    EXPECT_EQ(topics_shown(), chatter_alone)
        << "swept endpoints take the type and topic rows they leave empty along";
}

// Rows take their place whatever the order they come in: topics and types by name, writers
// before readers, each by key.
TEST_F(TopicsView, RowsKeepTheirOrderWhateverTheArrival) {
    inject_participant(make_key(7), "name=talker;");
    settle();
    const std::pair<DDS_EntityKey_t, const char *> arrivals[] = {
        {reader_key(7, 3), "b"}, {reader_key(7, 2), "b"}, {writer_key(7, 4), "b"},
        {reader_key(7, 1), "c"}, {reader_key(7, 5), "a"},
    };
    for (const auto &arrival : arrivals) {
        if (arrival.first.value[15] == 0x02)
            inject_writer(arrival.first, publication(arrival.second, "T"));
        else
            inject_reader(arrival.first, subscription(arrival.second, "T"));
        settle();
    }
    auto row = [](const char *label, const DDS_EntityKey_t &key) {
        return std::string("    ") + label + " | " + entity_key_text(key);
    };
    const std::vector<std::string> in_order = {
        "a", "  T", row("DataReader", reader_key(7, 5)),
        "b", "  T", row("DataWriter", writer_key(7, 4)), row("DataReader", reader_key(7, 2)),
        row("DataReader", reader_key(7, 3)),
        "c", "  T", row("DataReader", reader_key(7, 1)),
    };
    gtk_tree_view_expand_all(topic_view());
    EXPECT_EQ(outline(gtk_tree_view_get_model(topic_view()), {0, 1}), in_order);
}

// A topic the user opened, with the type it opened and the user left open, stay open when a
// check button changes what is shown; the type the user closed and the others stay closed.
TEST_F(TopicsView, OpenRowsStayOpenWhenACheckButtonChanges) {
    discover_domain();
    GtkTreePath *chatter = gtk_tree_path_new_from_string("0"), *text_type = gtk_tree_path_new_from_string("0:1");
    GtkTreePath *odometry = gtk_tree_path_new_from_string("1"), *string_type = gtk_tree_path_new_from_string("0:0");
    gtk_tree_view_expand_row(topic_view(), chatter, FALSE);  // opens its two types
    gtk_tree_view_collapse_row(topic_view(), string_type);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(object("cb_builtin")), TRUE);
    run_until_idle();
    EXPECT_TRUE(gtk_tree_view_row_expanded(topic_view(), chatter));
    EXPECT_TRUE(gtk_tree_view_row_expanded(topic_view(), text_type));
    EXPECT_FALSE(gtk_tree_view_row_expanded(topic_view(), string_type));
    EXPECT_FALSE(gtk_tree_view_row_expanded(topic_view(), odometry));
    for (GtkTreePath *path : {chatter, text_type, odometry, string_type}) gtk_tree_path_free(path);
}

// Writers and readers have rows only under the type rows the user opened: a closed type row
// holds one empty row (so that it can be opened), opening it fills it, closing it empties it, and
// a writer that comes meanwhile gets a row only where its type is open.
TEST_F(TopicsView, WritersAndReadersHaveRowsOnlyUnderOpenTypes) {
    discover_domain();
    GtkTreeModel *model = gtk_tree_view_get_model(topic_view());
    auto children = [&](const char *path_text) {
        GtkTreeIter row;
        EXPECT_TRUE(gtk_tree_model_get_iter_from_string(model, &row, path_text)) << path_text;
        return gtk_tree_model_iter_n_children(model, &row);
    };
    GtkTreePath *chatter = gtk_tree_path_new_from_string("0"), *string_type = gtk_tree_path_new_from_string("0:0");
    EXPECT_EQ(children("0:0"), 1) << "an empty row under a closed type";
    GtkTreeIter placeholder;
    ASSERT_TRUE(gtk_tree_model_get_iter_from_string(model, &placeholder, "0:0:0"));
    EXPECT_EQ(text_at(model, &placeholder, TOPIC_COL_ENTITY_ID), "<unset>") << "it selects nothing";

    gtk_tree_view_expand_row(topic_view(), chatter, FALSE);
    EXPECT_EQ(children("0:0"), 2) << "the writer and the reader of std_msgs::String";
    EXPECT_EQ(children("0:1"), 1) << "the reader of std_msgs::Text";
    inject_writer(writer_key(7, 4), publication("chatter", "std_msgs::String"));
    inject_writer(writer_key(9, 2), publication("odometry", "nav_msgs::Odometry"));
    settle_verdicts();
    EXPECT_EQ(children("0:0"), 3) << "a new writer of an open type";
    EXPECT_EQ(children("1:0"), 1) << "none under a closed one";

    gtk_tree_view_collapse_row(topic_view(), string_type);
    EXPECT_EQ(children("0:0"), 1) << "a closed type is emptied";
    gtk_tree_path_free(chatter);
    gtk_tree_path_free(string_type);
}

// Built-in entities follow the check button as in the host view.
TEST_F(TopicsView, BuiltinEntitiesAreHiddenUntilShown) {
    inject_participant(make_key(7), "name=talker;");
    settle();
    inject_writer(make_key(7, 0x0100c2), publication("DCPSPublication", "PublicationBuiltinTopicData"));
    settle();
    EXPECT_EQ(topics_shown(), std::vector<std::string>{});
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(object("cb_builtin")), TRUE);
    run_until_idle();
    EXPECT_EQ(topics_shown().size(), 3u);
}

// A writer or reader row selected in the Topics view shows its entity in the panes as the host
// view does; a topic or type row shows nothing. Ctrl+1 and Ctrl+2 switch the pages, Ctrl+F
// focuses the search entry.
TEST_F(TopicsView, SelectionFillsThePanesAndKeysSwitchThePages) {
    discover_domain();
    GObject *window = object("window");
    EXPECT_EQ(visible_page(), "hosts");
    EXPECT_TRUE(gtk_accel_groups_activate(window, GDK_KEY_2, GDK_CONTROL_MASK));
    EXPECT_EQ(visible_page(), "topics");

    ASSERT_TRUE(select_entity_row(topic_view(), reader_key(7, 2)));
    run_until_idle();
    EXPECT_EQ(ui->target, orrery_monitor_get_instance()->readers.find(reader_key(7, 2)));
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(object("qos_tree"))));
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(object("detail_info_box"))));
    EXPECT_NE(buffer_text(GTK_TEXT_BUFFER(object("matches_info_buffer"))).find(entity_key_text(writer_key(7, 1))),
              std::string::npos);

    GtkTreePath *topic_row = gtk_tree_path_new_first();
    gtk_tree_view_set_cursor(topic_view(), topic_row, nullptr, FALSE);
    run_until_idle();
    EXPECT_EQ(ui->target, nullptr);
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(object("detail_info_box"))));

    GtkTreePath *type_row = gtk_tree_path_new_from_indices(0, 0, -1);
    gtk_tree_view_collapse_all(topic_view());
    gtk_tree_view_expand_row(topic_view(), topic_row, FALSE);
    EXPECT_TRUE(gtk_tree_view_row_expanded(topic_view(), type_row)) << "opening a topic opens its types";
    gtk_tree_path_free(type_row);

    EXPECT_TRUE(gtk_accel_groups_activate(window, GDK_KEY_1, GDK_CONTROL_MASK));
    EXPECT_EQ(visible_page(), "hosts");
    EXPECT_TRUE(gtk_accel_groups_activate(window, GDK_KEY_f, GDK_CONTROL_MASK));
    EXPECT_TRUE(gtk_widget_is_focus(GTK_WIDGET(object("tree_search")))) << "the focus widget of the window";
    gtk_tree_path_free(topic_row);
}

// The search keeps the rows whose topic, type, participant name or key holds the text, whatever
// its case, and the rows above them, in both views; clearing it shows everything again.
TEST_F(TopicsView, SearchFiltersBothViewsAndClearingShowsEverything) {
    discover_domain();
    const std::string talker = participant_name(make_key(7)), rover = participant_name(make_key(9));
    const std::vector<std::string> all_topics = topics_shown(), all_hosts = hosts_shown();
    ASSERT_EQ(all_topics.size(), 9u);
    ASSERT_EQ(all_hosts.size(), 8u);
    const std::string talker_row = "  " + talker + " | " + entity_key_text(make_key(7));
    const std::string rover_row = "  " + rover + " | " + entity_key_text(make_key(9));
    auto host_row = [](const char *label, const DDS_EntityKey_t &key) {
        return std::string("    ") + label + " | " + entity_key_text(key);
    };

    struct Case {
        std::string text;
        std::vector<std::string> hosts;
        size_t topic_rows;
    };
    const Case cases[] = {
        {"ODOMETRY", {"9.9.9.9", rover_row, host_row("DataReader", reader_key(9, 1))}, 3},
        {"msgs::text", {"7.7.7.7", talker_row, host_row("DataReader", reader_key(7, 3))}, 3},
        {rover, {"9.9.9.9", rover_row, host_row("DataReader", reader_key(9, 1))}, 3},
        {entity_key_text(writer_key(7, 1)).substr(27),
         {"7.7.7.7", talker_row, host_row("DataWriter", writer_key(7, 1))},
         3},
        {"no such name", {}, 0},
    };
    for (const Case &c : cases) {
        search(c.text.c_str());
        EXPECT_EQ(hosts_shown(), c.hosts) << c.text;
        EXPECT_EQ(topics_shown().size(), c.topic_rows) << c.text;
    }
    search("chatter");
    EXPECT_EQ(topics_shown(), std::vector<std::string>(all_topics.begin(), all_topics.begin() + 6));
    GtkTreePath *first_topic = gtk_tree_path_new_first();
    EXPECT_TRUE(gtk_tree_view_row_expanded(topic_view(), first_topic)) << "a search opens the topics";
    gtk_tree_path_free(first_topic);

    gtk_entry_set_text(GTK_ENTRY(object("tree_search")), "odometry");  // typed, without Enter
    for (int turn = 0; turn < 100 && hosts_shown().size() != 3; ++turn) {
        g_usleep(20000);
        run_until_idle();
    }
    EXPECT_EQ(hosts_shown().size(), 3u) << "the search applies once typing pauses";

    search("");
    EXPECT_EQ(topics_shown(), all_topics);
    EXPECT_EQ(hosts_shown(), all_hosts);
}

// Rows that come or change while a search is on follow it at once.
TEST_F(TopicsView, RowsArrivingDuringASearchFollowIt) {
    inject_participant(make_key(7), "name=talker;");
    settle();
    search("odometry");
    inject_reader(reader_key(7, 1), subscription("chatter", "std_msgs::String"));
    inject_reader(reader_key(7, 2), subscription("odometry", "nav_msgs::Odometry"));
    inject_writer(writer_key(7, 3), publication("odometry", "nav_msgs::Odometry"));
    settle_verdicts();
    const std::string talker = participant_name(make_key(7));
    std::vector<std::string> hosts = hosts_shown();
    ASSERT_EQ(hosts.size(), 4u);
    std::sort(hosts.begin() + 2, hosts.end());  // the writer and the reader of one type, in arrival order
    EXPECT_EQ(hosts, (std::vector<std::string>{"7.7.7.7", "  " + talker + " | " + entity_key_text(make_key(7)),
                                               "    DataReader | " + entity_key_text(reader_key(7, 2)),
                                               "    DataWriter | " + entity_key_text(writer_key(7, 3))}));
    EXPECT_EQ(topics_shown().size(), 4u) << ::testing::PrintToString(topics_shown());
    EXPECT_EQ(topics_shown()[0], "odometry | 1 writer, 1 reader, 1 of 1 pair matches");
}

// Names with invalid UTF-8 from the network show repaired in the Topics view, and a search
// reads them, without a GTK warning.
TEST_F(TopicsView, InvalidUtf8NamesShowRepairedAndAreSearched) {
    GtkWarnings warnings;
    inject_participant(make_key(7), "name=\xc0\xafroot;");
    settle();
    inject_writer(writer_key(7, 1), publication("chat\xfe", "demo::Chat\xff"));
    settle_verdicts();
    search("ROOT");
    const std::vector<std::string> shown = topics_shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], "chat\xef\xbf\xbd | 1 writer, 0 readers");
    EXPECT_EQ(shown[1], "  demo::Chat\xef\xbf\xbd");
    EXPECT_EQ(shown[2].find("    DataWriter | Participant (\xef\xbf\xbd\xef\xbf\xbdroot) | "), 0u) << shown[2];
    EXPECT_EQ(hosts_shown().size(), 3u);
    EXPECT_EQ(warnings.messages(), std::vector<std::string>{});
}

// ROS 2 names in the Topics view, the wire names on request; the rows the user opened stay open
// whichever names they show, and the search finds either name.
TEST_F(TopicsView, RosNamesOrDdsNamesAndOpenRowsStayOpen) {
    inject_participant(make_key(7), "enclave=/;");
    inject_writer(writer_key(7, 1), publication("rt/chatter", "std_msgs::msg::dds_::String_"));
    inject_reader(reader_key(7, 2), subscription("rq/add_two_intsRequest", "example_interfaces::srv::dds_::AddTwoInts_Request_"));
    settle_verdicts();
    GtkTreeModel *model = gtk_tree_view_get_model(topic_view());
    EXPECT_EQ(outline(model, {0}), (std::vector<std::string>{"/add_two_ints (request)",
                                                           "  example_interfaces/srv/AddTwoInts (request)", "    ",
                                                           "/chatter", "  std_msgs/msg/String", "    "}));
    GtkTreePath *chatter_type = gtk_tree_path_new_from_indices(1, 0, -1);
    gtk_tree_view_expand_to_path(topic_view(), chatter_type);
    run_until_idle();
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(object("cb_dds_names")), TRUE);
    run_until_idle();
    model = gtk_tree_view_get_model(topic_view());
    EXPECT_EQ(outline(model, {0}), (std::vector<std::string>{"rq/add_two_intsRequest",
                                                           "  example_interfaces::srv::dds_::AddTwoInts_Request_", "    ",
                                                           "rt/chatter", "  std_msgs::msg::dds_::String_",
                                                           "    DataWriter"}));
    EXPECT_TRUE(gtk_tree_view_row_expanded(topic_view(), chatter_type));
    gtk_tree_path_free(chatter_type);
    inject_node_list(make_key(7), {{"/", "talker", {}, {gid_of(writer_key(7, 1))}}});
    settle();
    EXPECT_EQ(outline(gtk_tree_view_get_model(topic_view()), {0, TOPIC_COL_PARTICIPANT}).back(),
              "    DataWriter | Participant (/talker) › /talker")
        << "a writer shows its node after its participant";
    search("std_msgs/msg");
    EXPECT_EQ(outline(gtk_tree_view_get_model(topic_view()), {0}),
              (std::vector<std::string>{"rt/chatter", "  std_msgs::msg::dds_::String_", "    DataWriter"}));
}

}  // namespace
