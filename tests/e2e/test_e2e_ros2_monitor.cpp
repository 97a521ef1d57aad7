// The monitor on the demo's ROS 2 participants (Iron- and Humble-style node lists, on the wire as
// ROS 2 puts them): in the window, each participant named after its nodes, the nodes a level
// above their writers and readers, ROS 2 names, and the type-hash clash on "/position" as
// "Inconsistent Topic"; a node its participant's next list leaves out goes from the view. In the
// headless snapshot, the nodes, the ROS 2 names and the clash. The window is saved as
// screenshots/ros2_nodes.png in the build folder.
#include <signal.h>

#include <string>

#include <nlohmann/json.hpp>

#include "cyclone_fixture.h"
#include "demo_domain.h"
#include "entity_rows.h"
#include "ros2_type_hashes.h"
#include "ui.h"
#include "ui_adaptor.h"
#include "window_fixture.h"

using namespace e2e;
using ui_test::pump_until;
using json = nlohmann::json;

namespace {

const char ROS2_SCENARIO[] = "ros2_participants: [iron, humble]\n";

// The first row under parent (depth first) whose column holds text, in the model.
bool find_row(GtkTreeModel *model, GtkTreeIter *parent, int column, const std::string &text, GtkTreeIter *out) {
    GtkTreeIter child;
    for (bool valid = gtk_tree_model_iter_children(model, &child, parent); valid;
         valid = gtk_tree_model_iter_next(model, &child)) {
        if (ui_test::text_at(model, &child, column) == text) {
            *out = child;
            return true;
        }
        if (find_row(model, &child, column, text, out)) return true;
    }
    return false;
}

class Ros2MonitorTest : public CycloneMonitorTest {
protected:
    GtkTreeModel *store() { return GTK_TREE_MODEL(gtk_builder_get_object(ui->builder, "entity_tree_store")); }
    GtkTreeModel *shown() {
        return gtk_tree_view_get_model(GTK_TREE_VIEW(gtk_builder_get_object(ui->builder, "entity_tree")));
    }
    // The row of the node (by its Entity text) in the model, under a participant row.
    bool node_row(GtkTreeModel *model, const std::string &name, GtkTreeIter *row) {
        if (!find_row(model, nullptr, COL_ENTITY, name, row)) return false;
        GtkTreePath *path = gtk_tree_model_get_path(model, row);
        const int depth = gtk_tree_path_get_depth(path);
        gtk_tree_path_free(path);
        return depth == 3;  // host, participant, node
    }
    // The texts of the rows under the row, each "<entity> | <topic> | <status>" (empty cells
    // left out), in the store's order.
    std::vector<std::string> children_of(GtkTreeIter *parent) {
        std::vector<std::string> lines;
        GtkTreeIter child;
        for (bool valid = gtk_tree_model_iter_children(store(), &child, parent); valid;
             valid = gtk_tree_model_iter_next(store(), &child)) {
            std::string line = ui_test::text_at(store(), &child, COL_ENTITY);
            for (int column : {COL_TOPIC, COL_TYPE, COL_STATUS}) {
                std::string cell = ui_test::text_at(store(), &child, column);
                if (cell != "<unset>" && !cell.empty()) line += " | " + cell;
            }
            lines.push_back(line);
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    std::string participant_above(const std::string &node) {
        GtkTreeIter row, parent;
        if (!node_row(store(), node, &row) || !gtk_tree_model_iter_parent(store(), &parent, &row)) return "<none>";
        return ui_test::text_at(store(), &parent, COL_ENTITY);
    }
    std::vector<std::string> under(const std::string &node) {
        GtkTreeIter row;
        return node_row(store(), node, &row) ? children_of(&row) : std::vector<std::string>{};
    }

    UI *ui = nullptr;
};

TEST_F(Ros2MonitorTest, NodesNamesAndTheTypeHashClashShowInTheWindowAndANodeThatLeftGoes) {
    ui = UI::get_instance();
    ASSERT_NE(ui, nullptr) << "no display: run under Xvfb";
    orrery_monitor_listener listener{};
    ui_adaptor_get_default_listener(&listener);
    start_monitor(loopback_cyclone_xml(), listener);
    spawn("demo", demo_command_of(VODAZADA_DEMO_EXE, dir, domain_id, ROS2_SCENARIO));

    const std::vector<std::string> talker = {
        "DataReader | /add_two_ints (request) | example_interfaces/srv/AddTwoInts (request)",
        "DataWriter | /add_two_ints (reply) | example_interfaces/srv/AddTwoInts (response)",
        "DataWriter | /chatter | std_msgs/msg/String",
        "DataWriter | /parameter_events | rcl_interfaces/msg/ParameterEvent",
        "DataWriter | /position | geometry_msgs/msg/Point | Inconsistent Topic",
        "DataWriter | /rosout | rcl_interfaces/msg/Log",
    };
    const std::vector<std::string> logger = {
        "DataReader | /position | geometry_msgs/msg/Point | Inconsistent Topic",
        "DataWriter | /parameter_events | rcl_interfaces/msg/ParameterEvent",
        "DataWriter | /rosout | rcl_interfaces/msg/Log",
    };
    EXPECT_TRUE(pump_until([&] { return under("/talker") == talker && under("/robot/position_logger") == logger; }))
        << testing::PrintToString(under("/talker")) << testing::PrintToString(under("/robot/position_logger"));
    EXPECT_EQ(participant_above("/talker"), "Participant (/talker, /robot/position_logger)");
    EXPECT_TRUE(pump_until([&] {
        return participant_above("/listener") == "Participant (/listener, /add_two_ints_client)" &&
               under("/listener") == std::vector<std::string>{
                                         "DataReader | /chatter | std_msgs/msg/String",
                                         "DataWriter | /parameter_events | rcl_interfaces/msg/ParameterEvent",
                                         "DataWriter | /rosout | rcl_interfaces/msg/Log"};
    })) << participant_above("/listener") << testing::PrintToString(under("/listener"));
    GtkTreeIter row;
    EXPECT_TRUE(node_row(shown(), "/add_two_ints_client", &row));

    // The picture: the talker's node selected, its detail beside the tree.
    GtkTreeView *view = GTK_TREE_VIEW(gtk_builder_get_object(ui->builder, "entity_tree"));
    ASSERT_TRUE(node_row(shown(), "/talker", &row));
    GtkTreePath *path = gtk_tree_model_get_path(shown(), &row);
    gtk_tree_view_set_cursor(view, path, nullptr, FALSE);
    gtk_tree_path_free(path);
    GtkWidget *window = GTK_WIDGET(gtk_builder_get_object(ui->builder, "window"));
    gtk_window_resize(GTK_WINDOW(window), 1280, 900);
    ui_test::paint_frames();
    GtkTextBuffer *status = gtk_text_view_get_buffer(GTK_TEXT_VIEW(gtk_builder_get_object(ui->builder, "status_info_textview")));
    EXPECT_NE(ui_test::buffer_text(status).find("Services:\n  /add_two_ints: example_interfaces/srv/AddTwoInts"),
              std::string::npos)
        << ui_test::buffer_text(status);
    GdkPixbuf *picture = ui_test::save_window_picture(window, VODAZADA_SCREENSHOT_DIR, "ros2_nodes.png");
    ASSERT_NE(picture, nullptr);
    g_object_unref(picture);

    // The launcher hands SIGUSR1 on: each participant shuts its last node down.
    processes.at("demo")->signal(SIGUSR1);
    EXPECT_TRUE(pump_until([&] {
        return !node_row(shown(), "/robot/position_logger", &row) && !node_row(shown(), "/add_two_ints_client", &row);
    })) << "the nodes that left are still shown";
    EXPECT_TRUE(pump_until([&] { return participant_above("/talker") == "Participant (/talker)"; }))
        << participant_above("/talker");
    EXPECT_TRUE(node_row(shown(), "/talker", &row));
    EXPECT_TRUE(node_row(shown(), "/listener", &row));
}

// The snapshot of the same participants: status 1 for the type-hash clash, the nodes with what
// they offer, ROS 2 names beside the DDS names, and each endpoint's hash.
TEST_F(Ros2MonitorTest, TheSnapshotHoldsTheNodesTheNamesAndTheClash) {
    spawn("demo", demo_command_of(VODAZADA_DEMO_EXE, dir, domain_id, ROS2_SCENARIO));
    MonitorRun run = run_snapshot(VODAZADA_MONITOR_EXE, snapshot_monitor_file(), "--settle=4 --timeout=40");
    ASSERT_EQ(run.exit_status, 1) << run.standard_error;
    json document = json::parse(run.standard_output);

    std::map<std::string, json> nodes;  // name -> node
    std::map<std::string, json> writers, readers;  // DDS topic -> endpoint (the last one)
    for (const json &host : document.at("hosts"))
        for (const json &participant : host.at("participants")) {
            for (const json &node : participant.value("ros_nodes", json::array())) nodes[node.at("name")] = node;
            for (const json &writer : participant.at("writers")) writers[writer.at("topic")] = writer;
            for (const json &reader : participant.at("readers"))
                if (reader.at("topic") != "rt/chatter" || reader.contains("ros_node")) readers[reader.at("topic")] = reader;
        }
    for (const char *name : {"/talker", "/robot/position_logger", "/listener", "/add_two_ints_client"})
        EXPECT_EQ(nodes.count(name), 1u) << name;
    EXPECT_EQ(nodes["/talker"].at("services"),
              json::parse(R"([{"name": "/add_two_ints", "type": "example_interfaces/srv/AddTwoInts"}])"));
    EXPECT_EQ(nodes["/add_two_ints_client"].at("clients"),
              json::parse(R"([{"name": "/add_two_ints", "type": "example_interfaces/srv/AddTwoInts"}])"));
    EXPECT_EQ(nodes["/listener"].at("subscribers"),
              json::parse(R"([{"name": "/chatter", "type": "std_msgs/msg/String"}])"));

    EXPECT_EQ(writers["rt/chatter"].at("ros_name"), json::parse(R"({"topic": "/chatter", "type": "std_msgs/msg/String"})"));
    EXPECT_EQ(writers["rt/chatter"].at("ros_node"), "/talker");
    EXPECT_EQ(writers["rt/position"].at("ros_type_hash"), ROS2_HASH_POINT_TALKER);
    EXPECT_EQ(readers["rt/position"].at("ros_type_hash"), ROS2_HASH_POINT_LOGGER);
    EXPECT_TRUE(writers["rt/position"].at("inconsistent_topic"));
    EXPECT_TRUE(readers["rt/position"].at("inconsistent_topic"));
    const json &inconsistent = document.at("findings").at("inconsistent_topics");
    ASSERT_EQ(inconsistent.size(), 1u) << inconsistent.dump();
    EXPECT_EQ(inconsistent[0].at("topic"), "rt/position");
}

}  // namespace
