// The charts on their own page of the real window layout, beside "Details": all in sight at the
// window's default size, one chart a series once the entity has statistics, the latest value
// beside each, gaps left blank, the time-axis switch, a disposed entity's charts kept and marked
// as ended, and no drawing while they are off screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// The page of the notebook whose tab reads label, or null.
GtkWidget *page_labelled(GtkNotebook *notebook, const std::string &label) {
    for (int index = 0; index < gtk_notebook_get_n_pages(notebook); ++index) {
        GtkWidget *page = gtk_notebook_get_nth_page(notebook, index);
        const char *text = gtk_notebook_get_tab_label_text(notebook, page);
        if (text != nullptr && label == text) return page;
    }
    return nullptr;
}

// Counts the "draw" signals of a widget while it lives.
void count_draws(GtkWidget *widget, int *draws) {
    g_signal_connect_swapped(widget, "draw", G_CALLBACK(+[](int *count) {
                                 ++*count;
                                 return FALSE;
                             }),
                             draws);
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
    GtkNotebook *notebook() {
        return GTK_NOTEBOOK(gtk_widget_get_ancestor(GTK_WIDGET(object("detail_info_box")), GTK_TYPE_NOTEBOOK));
    }
    // Brings the "Statistics" page to the front, as a click on its tab would; false without one.
    bool open_statistics_page() {
        GtkWidget *page = page_labelled(notebook(), "Statistics");
        if (page == nullptr) return false;
        gtk_notebook_set_current_page(notebook(), gtk_notebook_page_num(notebook(), page));
        return true;
    }
    // Every chart drawn when the writer's next sample comes, by index.
    std::vector<int> draws_at_next_sample(int second) {
        paint_frames();
        std::vector<int> draws(4, 0);
        for (int index = 0; index < 4; ++index) count_draws(chart_part("chart_plot_", index), &draws[index]);
        feed_writer(&writer, second, second + 1);
        panel->update_stat(&writer);
        paint_frames();
        for (int index = 0; index < 4; ++index)
            g_signal_handlers_disconnect_by_data(chart_part("chart_plot_", index), &draws[index]);
        return draws;
    }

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

// A page of their own beside "Details": at the window's default size every chart of a writer is
// in sight there, without scrolling, and drawn at each sample; behind "Details" none is drawn.
TEST_F(StatisticsChartsTest, TheChartsHaveAPageOfTheirOwnAllInSightAtTheDefaultSize) {
    feed_writer(&writer, 0, 30);
    panel->set_target(&writer);
    GtkWidget *details = GTK_WIDGET(object("detail_info_box"));
    ASSERT_EQ(gtk_notebook_get_current_page(notebook()), gtk_notebook_page_num(notebook(), details));
    EXPECT_FALSE(gtk_widget_is_ancestor(GTK_WIDGET(object("statistics_charts_box")), details));
    EXPECT_EQ(draws_at_next_sample(30), std::vector<int>(4, 0)) << "charts behind the Details page";

    ASSERT_TRUE(open_statistics_page()) << "no Statistics page";
    paint_frames();
    GtkWidget *page = gtk_notebook_get_nth_page(notebook(), gtk_notebook_get_current_page(notebook()));
    int page_height = gtk_widget_get_allocated_height(page);
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        GtkWidget *plot = chart_part("chart_plot_", index);
        int x = 0, bottom = 0;
        gtk_widget_translate_coordinates(plot, page, 0, gtk_widget_get_allocated_height(plot), &x, &bottom);
        EXPECT_LE(bottom, page_height) << "the chart ends below the page";
        EXPECT_GE(gtk_widget_get_allocated_height(plot), 56);
    }
    for (int draws : draws_at_next_sample(31)) EXPECT_GT(draws, 0);

    // Another entity, without statistics: the page stays and says why it has no charts.
    panel->set_target(&participant);
    EXPECT_EQ(gtk_notebook_get_nth_page(notebook(), gtk_notebook_get_current_page(notebook())), page);
    EXPECT_FALSE(panel_shown());
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(object("statistics_none_label"))));
}

TEST_F(StatisticsChartsTest, GapsStayBlankAndTheSwitchSetsTheTimeAxis) {
    feed_writer(&writer, 0, 60);     // a minute of samples,
    feed_writer(&writer, 240, 301);  // three minutes without, then another minute
    panel->set_target(&writer);
    ASSERT_TRUE(open_statistics_page());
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
    ASSERT_TRUE(open_statistics_page());
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(object("chart_range_1")), TRUE);
    run_until_idle();
    GtkWidget *plot = chart_part("chart_plot_", 0);
    int width = gtk_widget_get_allocated_width(plot);
    EXPECT_GT(plot_columns_with_a_line(plot, 0.3, 0.9), width * 0.6 * 0.9);
}

TEST_F(StatisticsChartsTest, ADisposedEntitysChartsAreKeptAndMarkedAsEnded) {
    feed_writer(&writer, 0, 20);
    panel->set_target(&writer);
    ASSERT_TRUE(open_statistics_page());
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

// A window too low for every chart: the page shows the last one only once scrolled down.
TEST_F(StatisticsChartsTest, ChartsScrolledOutOfViewAreNotDrawn) {
    feed_writer(&writer, 0, 10);
    panel->set_target(&writer);
    ASSERT_TRUE(open_statistics_page());
    GtkWidget *top_and_bottom = gtk_widget_get_parent(gtk_widget_get_ancestor(GTK_WIDGET(notebook()), GTK_TYPE_PANED));
    gtk_paned_set_position(GTK_PANED(top_and_bottom), 250);
    paint_frames();
    GtkWidget *viewport = gtk_widget_get_ancestor(GTK_WIDGET(object("statistics_charts_box")), GTK_TYPE_VIEWPORT);
    GtkAdjustment *scroll = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(viewport));

    gtk_adjustment_set_value(scroll, 0);
    EXPECT_EQ(draws_at_next_sample(10)[3], 0);
    gtk_adjustment_set_value(scroll, gtk_adjustment_get_upper(scroll) - gtk_adjustment_get_page_size(scroll));
    EXPECT_GT(draws_at_next_sample(11)[3], 0);
}

}  // namespace
}  // namespace ui_test
