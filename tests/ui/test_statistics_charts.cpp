// The charts under the detail panel on the real window layout: one chart a series once the
// entity has statistics, the latest value beside each, gaps left blank, the time-axis switch,
// a disposed entity's charts kept and marked as ended, and no drawing while they are off screen.
#include <gtest/gtest.h>

#include <string>

#include "detail_info.h"
#include "window_fixture.h"

namespace ui_test {
namespace {

const DDS_EntityKey_t PARTICIPANT_KEY{{10, 0, 0, 7, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0}};
const DDS_EntityKey_t WRITER_KEY{{10, 0, 0, 7, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 1, 2}};
const int32_t START = 1700000000;

// Feeds the writer one sample every `every` seconds over [from, to): 10 samples/s of 80 bytes
// each.
void feed_writer(DataWriterInfo *writer, int from, int to, int every = 1) {
    for (int second = from; second < to; second += every) {
        DDSMonitoring_SimpleDataWriterEntityStatistics stat{};
        stat.timestamp = {START + second, 0};
        stat.sent_sample_count.value = 10 * static_cast<uint64_t>(second);
        stat.sent_sample_bytes.value = 800 * static_cast<uint64_t>(second);
        stat.publication_matched_status.current_count.value = 2;
        writer->update(&stat);
    }
}

// Columns of the plot, in [from, to) as fractions of its width, that hold a line pixel.
int plot_columns_with_a_line(GtkWidget *plot, double from, double to) {
    int width = gtk_widget_get_allocated_width(plot), height = gtk_widget_get_allocated_height(plot);
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t *cairo = cairo_create(surface);
    cairo_set_source_rgb(cairo, 1, 1, 1);
    cairo_paint(cairo);
    gtk_widget_draw(plot, cairo);
    cairo_destroy(cairo);
    GdkPixbuf *picture = gdk_pixbuf_get_from_surface(surface, 0, 0, width, height);
    int columns = columns_with_a_line(picture, static_cast<int>(from * width), static_cast<int>(to * width), 0, height);
    g_object_unref(picture);
    cairo_surface_destroy(surface);
    return columns;
}

class StatisticsChartsTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        panel = new DetailInfo(builder);
    }
    void TearDown() override {
        delete panel;
        WindowTest::TearDown();
        EXPECT_TRUE(warnings.messages().empty()) << warnings.messages().front();
    }
    GtkWidget *chart_part(const char *part, int index) { return ui_test::chart_part(builder, part, index); }
    std::string latest(int index) { return gtk_label_get_text(GTK_LABEL(chart_part("chart_latest_", index))); }
    // The title above a chart: the first child of the chart's row.
    std::string title(int index) {
        GtkWidget *row = gtk_widget_get_parent(gtk_widget_get_parent(chart_part("chart_plot_", index)));
        GList *children = gtk_container_get_children(GTK_CONTAINER(row));
        std::string text = gtk_label_get_text(GTK_LABEL(children->data));
        g_list_free(children);
        return text;
    }
    bool chart_shown(int index) {
        return gtk_widget_get_visible(gtk_widget_get_parent(gtk_widget_get_parent(chart_part("chart_plot_", index))));
    }
    bool panel_shown() { return gtk_widget_get_visible(GTK_WIDGET(object("statistics_charts_box"))); }

    GtkWarnings warnings;
    DetailInfo *panel = nullptr;
    DomainParticipantInfo participant{&PARTICIPANT_KEY, true};
    DataWriterInfo writer{&WRITER_KEY, true};
};

TEST_F(StatisticsChartsTest, OneChartASeriesOnceStatisticsCameWithTheLatestValueBeside) {
    panel->set_target(&writer);
    EXPECT_FALSE(panel_shown()) << "no statistics, no charts";

    feed_writer(&writer, 0, 30);
    panel->update_stat(&writer);
    run_until_idle();
    ASSERT_TRUE(panel_shown());
    const char *titles[] = {"Samples sent (samples/s)", "Bytes sent (KB/s)", "Samples written", "Matched readers"};
    const char *values[] = {"10.0 samples/s", "0.80 KB/s", "290", "2"};
    for (int index = 0; index < 4; ++index) {
        EXPECT_TRUE(chart_shown(index));
        EXPECT_EQ(title(index), titles[index]);
        EXPECT_EQ(latest(index), values[index]);
    }

    DDSMonitoring_SimpleDomainParticipantEntityStatistics stat{};
    stat.timestamp = {START, 0};
    stat.total_memory_bytes = 50000000;
    participant.update(&stat);
    panel->set_target(&participant);
    EXPECT_EQ(title(0), "CPU (%)");
    EXPECT_EQ(latest(0), "–") << "no rate from a single sample";
    EXPECT_EQ(title(1), "Memory (MB)");
    EXPECT_EQ(latest(1), "50.0 MB");
    EXPECT_FALSE(chart_shown(2));
    EXPECT_FALSE(chart_shown(3));

    panel->reset_target();
    EXPECT_FALSE(panel_shown());
}

TEST_F(StatisticsChartsTest, GapsStayBlankAndTheSwitchSetsTheTimeAxis) {
    feed_writer(&writer, 0, 60);     // a minute of samples,
    feed_writer(&writer, 240, 301);  // three minutes without, then another minute
    panel->set_target(&writer);
    run_until_idle();
    GtkWidget *plot = chart_part("chart_plot_", 0);

    // Five minutes, at first: the older minute in the left fifth, the gap, the newest minute at
    // the right.
    EXPECT_GT(plot_columns_with_a_line(plot, 0.12, 0.2), 0);
    EXPECT_EQ(plot_columns_with_a_line(plot, 0.3, 0.75), 0) << "a gap is not a line";
    EXPECT_GT(plot_columns_with_a_line(plot, 0.85, 1.0), 0);

    // One minute: only the newest minute, across the whole width.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(object("chart_range_1")), TRUE);
    EXPECT_GT(plot_columns_with_a_line(plot, 0.3, 0.75), 0);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(object("chart_range_10")), TRUE);
    EXPECT_EQ(plot_columns_with_a_line(plot, 0.0, 0.5), 0) << "ten minutes: nothing in the older half";
}

TEST_F(StatisticsChartsTest, AnApplicationPublishingEveryFiveSecondsHasALineNotDots) {
    feed_writer(&writer, 0, 121, 5);
    panel->set_target(&writer);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(object("chart_range_1")), TRUE);
    run_until_idle();
    GtkWidget *plot = chart_part("chart_plot_", 0);
    int width = gtk_widget_get_allocated_width(plot);
    EXPECT_GT(plot_columns_with_a_line(plot, 0.3, 0.9), width * 0.6 * 0.9);
}

TEST_F(StatisticsChartsTest, ADisposedEntitysChartsAreKeptAndMarkedAsEnded) {
    feed_writer(&writer, 0, 20);
    panel->set_target(&writer);
    writer.set_alive(false);
    panel->update_stat(&writer);
    run_until_idle();
    EXPECT_TRUE(panel_shown());
    EXPECT_EQ(title(0), "Samples sent (samples/s) \u2014 ended");
    EXPECT_EQ(latest(0), "10.0 samples/s");
    EXPECT_GT(plot_columns_with_a_line(chart_part("chart_plot_", 0), 0.9, 1.0), 0);
}

// The program deletes its views after the window closed.
TEST_F(StatisticsChartsTest, ThePanelIsDeletedSafelyAfterItsWindowClosed) {
    feed_writer(&writer, 0, 5);
    panel->set_target(&writer);
    run_until_idle();
    gtk_widget_destroy(GTK_WIDGET(object("window")));
    run_until_idle();
    delete panel;
    panel = nullptr;
}

// At the window's default size the detail pane shows the last chart only once scrolled down.
TEST_F(StatisticsChartsTest, ChartsScrolledOutOfViewAreNotDrawn) {
    feed_writer(&writer, 0, 10);
    panel->set_target(&writer);
    paint_frames();
    GtkWidget *plot = chart_part("chart_plot_", 3);
    int draws = 0;
    g_signal_connect_swapped(plot, "draw", G_CALLBACK(+[](int *count) { ++*count; return FALSE; }), &draws);
    GtkWidget *viewport = gtk_widget_get_ancestor(GTK_WIDGET(object("statistics_charts_box")), GTK_TYPE_VIEWPORT);
    GtkAdjustment *scroll = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(viewport));
    auto next_sample_draws = [&](int second) {
        paint_frames();
        draws = 0;
        feed_writer(&writer, second, second + 1);
        panel->update_stat(&writer);
        paint_frames();
        return draws;
    };

    gtk_adjustment_set_value(scroll, 0);
    EXPECT_EQ(next_sample_draws(10), 0);
    gtk_adjustment_set_value(scroll, gtk_adjustment_get_upper(scroll) - gtk_adjustment_get_page_size(scroll));
    EXPECT_GT(next_sample_draws(11), 0);
}

}  // namespace
}  // namespace ui_test
