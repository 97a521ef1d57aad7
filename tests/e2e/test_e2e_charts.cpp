// The charts with the demo domain: the monitor and its window on the demo's processes, the
// talker's telemetry writer selected in the entity tree once a few of its statistics samples
// came, then 20 s of them shown on the 1-minute axis, on the "Statistics" page. On the screen,
// its first chart's plot holds a line and the latest value stands beside it. The window is saved
// as screenshots/charts.png (default size) and, on a screen large enough, charts_1600x1000.png in
// the build folder.

#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "cyclone_fixture.h"
#include "demo_domain.h"
#include "ui.h"
#include "ui_adaptor.h"
#include "window_fixture.h"

using namespace e2e;
using ui_test::pump_until;

namespace {

class ChartsTest : public CycloneMonitorTest {
protected:
    // The repository's demo scenario on this test's domain.
    void start_demo() {
        std::ifstream in(VODAZADA_DEMO_SCENARIO);
        std::stringstream text;
        text << in.rdbuf();
        std::string scenario = text.str();
        size_t line = scenario.find("domain_id: 0\n");
        ASSERT_NE(line, std::string::npos);
        scenario.replace(line, 13, "domain_id: " + std::to_string(domain_id) + "\n");
        std::string dds = dir.write("dds.yaml", "DDS:\n  transport: cyclone\n  cyclone_config: '" +
                                                    loopback_cyclone_xml() + "'\n");
        spawn("demo", {VODAZADA_DEMO_EXE, dir.write("scenario.yaml", scenario), "--dds-config", dds});
    }

    // The key of the talker's telemetry writer once its history holds `samples` periods.
    bool talker_telemetry(size_t samples, DDS_EntityKey_t *key) {
        orrery_monitor *monitor = orrery_monitor_get_instance();
        std::lock_guard<std::mutex> lock(monitor->lock);
        const DomainParticipantInfo *talker = demo_participant(*monitor, "(/demotalker)");
        if (talker == nullptr) return false;
        bool found = false;
        monitor->writers.walk([&](DataWriterInfo *writer) {
            if (strcmp(writer->topic_name, "telemetry") == 0 &&
                same_participant_prefix(writer->get_entity_key(), talker->get_entity_key()) && writer->history &&
                writer->history->ring().size() >= samples) {
                *key = *writer->get_entity_key();
                found = true;
            }
        });
        return found;
    }

    GObject *object(const char *id) { return gtk_builder_get_object(ui->builder, id); }

    // Brings the charts' page to the front of the detail notebook, as a click on its tab would.
    void open_statistics_page() {
        GtkNotebook *notebook = GTK_NOTEBOOK(object("detail_notebook"));
        gtk_notebook_set_current_page(notebook, gtk_notebook_page_num(notebook, GTK_WIDGET(object("statistics_page"))));
    }

    // Saves the window and returns the columns of the first chart's plot, on screen, that hold
    // a line.
    int save_and_count_plot_lines(const std::string &name) {
        GtkWidget *window = GTK_WIDGET(object("window"));
        GdkPixbuf *picture = ui_test::save_window_picture(window, VODAZADA_SCREENSHOT_DIR, name);
        EXPECT_NE(picture, nullptr) << "cannot save " << name;
        if (picture == nullptr) return 0;
        GtkWidget *plot = ui_test::chart_part(ui->builder, "chart_plot_", 0);
        int x = 0, y = 0;
        gtk_widget_translate_coordinates(plot, window, 0, 0, &x, &y);
        int columns = ui_test::columns_with_a_line(picture, x, x + gtk_widget_get_allocated_width(plot), y,
                                                   y + gtk_widget_get_allocated_height(plot));
        g_object_unref(picture);
        return columns;
    }

    UI *ui = nullptr;
};

TEST_F(ChartsTest, TheTalkersChartsAreDrawnWithTheDemoDomain) {
    ui = UI::get_instance();
    ASSERT_NE(ui, nullptr) << "no display: run under Xvfb";
    orrery_monitor_listener listener{};
    ui_adaptor_get_default_listener(&listener);
    start_monitor(loopback_cyclone_xml(), listener);
    start_demo();

    DDS_EntityKey_t telemetry{};
    ASSERT_TRUE(pump_until([&] { return talker_telemetry(5, &telemetry); }))
        << "the talker's telemetry writer had no statistics";
    ASSERT_TRUE(pump_until([&] {
        return ui_test::select_entity_row(GTK_TREE_VIEW(object("entity_tree")), telemetry);
    })) << "the writer's row did not show";
    ASSERT_TRUE(pump_until([&] { return talker_telemetry(20, &telemetry); }));
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(object("chart_range_1")), TRUE);
    open_statistics_page();
    ui_test::paint_frames();

    std::string latest = gtk_label_get_text(GTK_LABEL(ui_test::chart_part(ui->builder, "chart_latest_", 0)));
    EXPECT_NE(latest.find("samples/s"), std::string::npos) << latest;
    EXPECT_GT(save_and_count_plot_lines("charts.png"), 20) << "the plot region is blank";

    GdkRectangle screen{};
    gdk_monitor_get_geometry(gdk_display_get_monitor(gdk_display_get_default(), 0), &screen);
    if (screen.width < 1600 || screen.height < 1000) return;  // no room for the larger window
    gtk_window_resize(GTK_WINDOW(object("window")), 1600, 1000);
    ui_test::paint_frames();
    EXPECT_GT(save_and_count_plot_lines("charts_1600x1000.png"), 20) << "the plot region is blank";
}

}  // namespace
