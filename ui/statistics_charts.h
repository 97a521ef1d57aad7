// The "Statistics" page beside "Details": one chart a series of the selected entity's statistics
// history, and the switch of their time axis (the last 1, 5 or 10 minutes). The panel copies the
// record's history when the entity is selected and at each of its statistics samples (the
// caller holds the monitor's lock), so drawing never reads a record; GTK paints only the charts
// on screen (the page shown, and scrolled to them when the window is too small for all). The
// charts share the page's height. An entity without a history (no statistics yet) shows a line
// saying so instead of charts.
// Runs on the GTK main thread only.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "data_reader_info.h"
#include "data_writer_info.h"
#include "domain_participant_info.h"
#include "statistics_chart.h"

class StatisticsCharts {
public:
    // Looks up the panel's widgets; throws std::runtime_error naming the first one missing.
    explicit StatisticsCharts(GtkBuilder *builder);
    ~StatisticsCharts();
    StatisticsCharts(const StatisticsCharts &) = delete;
    StatisticsCharts &operator=(const StatisticsCharts &) = delete;

    void show(const DomainParticipantInfo &participant);
    void show(const DataWriterInfo &writer);
    void show(const DataReaderInfo &reader);
    // Hides the page.
    void clear();

private:
    template <typename History>
    void show_history(const History *history, bool alive);
    void show_page(bool with_charts);
    static void on_range_toggled(GtkToggleButton *button, gpointer panel);
    void follow_range(GtkToggleButton *button);

    GtkWidget *page_;
    GtkWidget *box_;
    GtkWidget *none_label_;
    std::vector<GtkToggleButton *> range_buttons_;
    std::vector<std::unique_ptr<StatisticsChart>> charts_;
};
