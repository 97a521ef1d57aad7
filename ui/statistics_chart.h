// One small chart of one statistics series: a title, a GtkDrawingArea drawn with cairo in the
// theme's colours, and the latest value written beside it. The chart draws from its own copy of
// the series, so drawing never reads a record. The time axis spans the last 1, 5 or 10 minutes
// up to the newest sample; periods without a value are left as gaps, and a disposed entity's
// chart is marked as ended. Runs on the GTK main thread only.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <string>
#include <vector>

#include "statistics_history.h"

// What one chart shows, copied out of a record's history.
struct ChartSeries {
    std::string name;
    SeriesUnit unit = SeriesUnit::count;
    std::vector<double> values;  // one a statistics period, oldest first; NaN for a gap
    int64_t newest_time_ns = 0;  // when the newest value was sampled
    int64_t period_ns = 1000000000;  // between two values
    bool ended = false;          // the entity is disposed
};

class StatisticsChart {
public:
    // Builds the chart's widgets and appends them to the box, hidden until set.
    explicit StatisticsChart(GtkBox *parent, int index);
    // Takes the chart's widgets out of the box.
    ~StatisticsChart();
    StatisticsChart(const StatisticsChart &) = delete;
    StatisticsChart &operator=(const StatisticsChart &) = delete;

    // Shows the series; the plot is redrawn when GTK next paints it, if it is on screen.
    void set(ChartSeries &&series);
    void set_minutes(int minutes);
    void hide();

private:
    static gboolean on_draw(GtkWidget *area, cairo_t *cairo, gpointer chart);
    void draw(GtkWidget *area, cairo_t *cairo) const;

    GtkWidget *row_;
    GtkWidget *title_;
    GtkWidget *plot_;
    GtkWidget *latest_;
    ChartSeries series_;
    int minutes_ = 5;
};
