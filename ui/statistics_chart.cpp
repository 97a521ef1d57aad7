/*
 * Draws one statistics series as a small chart. The constructor packs a title, a drawing area and
 * a latest-value label into the parent box. set() copies a series in, updates both labels and
 * queues a redraw, and set_minutes changes the time window. GTK's "draw" signal reaches draw(),
 * which keeps only the values inside the window and scales them with chart_scale. It then lays out
 * a PlotArea that leaves room for the widest tick label and the time-axis text, and draws the
 * grid, the time labels and the line, in theme colours read at each draw.
 */
#include "statistics_chart.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "chart_scale.h"

namespace {

const int PLOT_HEIGHT_MIN = 56;  // the plots share the rest of the page's height
const int LATEST_WIDTH_CHARS = 16;
const double PAD = 4;
const double TICK_GAP = 4;           // between a tick label and the plot
const double LABEL_SPACING_MIN = 20;  // tick labels closer than this are thinned out

struct Colours {
    GdkRGBA text;
    GdkRGBA line;
};

// The label colour of the widget's state, and the theme's selection colour for the line.
Colours theme_colours(GtkWidget *widget) {
    GtkStyleContext *style = gtk_widget_get_style_context(widget);
    Colours colours;
    gtk_style_context_get_color(style, gtk_style_context_get_state(style), &colours.text);
    // If the theme has no colour of that name, the line falls back to the text colour.
    if (!gtk_style_context_lookup_color(style, "theme_selected_bg_color", &colours.line)) colours.line = colours.text;
    return colours;
}

void set_colour(cairo_t *cairo, const GdkRGBA &colour, double alpha = 1) {
    // alpha multiplies the colour's own alpha, so faint grid lines stay proportionally faint under
    // translucent theme colours.
    cairo_set_source_rgba(cairo, colour.red, colour.green, colour.blue, colour.alpha * alpha);
}

struct TextSize {
    int width;
    int height;
};

TextSize set_text(PangoLayout *layout, const std::string &text) {
    pango_layout_set_text(layout, text.c_str(), -1);
    TextSize size;
    pango_layout_get_pixel_size(layout, &size.width, &size.height);
    return size;
}

void show_text_at(cairo_t *cairo, PangoLayout *layout, double x, double y) {
    cairo_move_to(cairo, x, y);
    pango_cairo_show_layout(cairo, layout);
}

std::string clock_text(int64_t time_ns) {
    // Integer division drops the fraction of a second; only whole seconds reach the clock text.
    time_t seconds = static_cast<time_t>(time_ns / 1000000000);
    struct tm local {};
    char text[16] = "";
    // If localtime_r fails, the text stays empty and no clock time is shown.
    if (localtime_r(&seconds, &local) != nullptr) strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

struct PlotArea {
    double left, right, top, bottom;
    // Age 0 maps to the right edge and age == slots to the left edge; with left 40, right 240 and
    // 300 slots, age 150 gives 240 - 150 * 200 / 300 = 140.
    double x_of_age(double age, int slots) const { return right - age * (right - left) / slots; }
    double y_of(double value, double scale_top) const {
        // A value above scale_top is clamped to the top edge instead of leaving the plot.
        return bottom - std::min(value / scale_top, 1.0) * (bottom - top);
    }
};

// Grid lines at the ticks, their labels left of the plot; when they would crowd, only the
// bottom, the top and (for an odd count) the middle one are labelled.
void draw_value_axis(cairo_t *cairo, PangoLayout *layout, const PlotArea &plot, const ChartScale &scale,
                     const Colours &colours) {
    size_t ticks = scale.ticks.size();
    // The max with 1 keeps a single tick from dividing by zero. For example, a 50-pixel plot with
    // 5 ticks gives 12.5 < 20, which is crowded, so only ticks 0, 4 and 2 are labelled.
    bool crowded = (plot.bottom - plot.top) / std::max<size_t>(ticks - 1, 1) < LABEL_SPACING_MIN;
    cairo_set_line_width(cairo, 1);
    for (size_t tick = 0; tick < ticks; ++tick) {
        // Rounding and then adding 0.5 puts the 1-pixel line on a pixel centre, so it is not
        // smeared over two rows.
        double y = std::round(plot.y_of(scale.ticks[tick], scale.top)) + 0.5;
        // The first tick's line is drawn darker than the others.
        set_colour(cairo, colours.text, tick == 0 ? 0.35 : 0.12);
        cairo_move_to(cairo, plot.left, y);
        cairo_line_to(cairo, plot.right, y);
        cairo_stroke(cairo);
        bool labelled = !crowded || tick == 0 || tick + 1 == ticks || (ticks % 2 == 1 && tick == ticks / 2);
        if (!labelled) continue;
        TextSize size = set_text(layout, scale.labels[tick]);
        set_colour(cairo, colours.text, 0.7);
        show_text_at(cairo, layout, plot.left - TICK_GAP - size.width, y - size.height / 2.0);
    }
}

// "-N min" at the left end; at the right end the newest sample's clock time, after "ended"
// once the entity is gone, with a dashed line.
void draw_time_axis(cairo_t *cairo, PangoLayout *layout, const PlotArea &plot, const ChartSeries &series,
                    int minutes, const Colours &colours) {
    set_colour(cairo, colours.text, 0.7);
    set_text(layout, "-" + std::to_string(minutes) + " min");
    // The labels sit in the text-height band that draw() leaves below plot.bottom.
    show_text_at(cairo, layout, plot.left, plot.bottom + 1);
    std::string right = clock_text(series.newest_time_ns);
    if (series.ended) right = "ended " + right;
    TextSize size = set_text(layout, right);
    show_text_at(cairo, layout, plot.right - size.width, plot.bottom + 1);
    if (!series.ended) return;
    set_colour(cairo, colours.text, 0.6);
    const double dash[] = {3, 2};
    // The dash is 3 on and 2 off; it is reset after the stroke so later strokes are solid.
    cairo_set_dash(cairo, dash, 2, 0);
    cairo_move_to(cairo, plot.right - 0.5, plot.top);
    cairo_line_to(cairo, plot.right - 0.5, plot.bottom);
    cairo_stroke(cairo);
    cairo_set_dash(cairo, nullptr, 0, 0);
}

// The values as one line, the newest at the right end, broken at each gap; a value alone
// between gaps is a dot.
void draw_values(cairo_t *cairo, const PlotArea &plot, const std::vector<double> &values, SeriesUnit unit,
                 const ChartScale &scale, int slots, const Colours &colours) {
    size_t count = values.size();
    // present treats an index past the end as a gap, so the check of i + 1 for the last value is
    // false.
    auto present = [&](size_t i) { return i < count && std::isfinite(values[i]); };
    set_colour(cairo, colours.line);
    cairo_set_line_width(cairo, 1.5);
    cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
    for (size_t i = 0; i < count; ++i) {
        if (!present(i)) continue;
        // Age counts back from the newest value, so the last value lands on the right edge and
        // earlier ones step left by one slot each.
        double x = plot.x_of_age(static_cast<double>(count - 1 - i), slots);
        double y = plot.y_of(to_display_unit(values[i], unit), scale.top);
        bool joined = i > 0 && present(i - 1);
        if (joined)
            cairo_line_to(cairo, x, y);
        else
            cairo_move_to(cairo, x, y);
        // A move_to alone strokes nothing, so an isolated value strokes the path so far and fills
        // a small circle in its place.
        if (!joined && !present(i + 1)) {
            cairo_stroke(cairo);
            cairo_arc(cairo, x, y, 1.75, 0, 2 * M_PI);
            cairo_fill(cairo);
        }
    }
    // This draws the last open segment, which no later move_to has closed.
    cairo_stroke(cairo);
}

}  // namespace

// Builds the row hidden: only its children are shown below, and set() shows the row itself.
StatisticsChart::StatisticsChart(GtkBox *parent, int index) {
    row_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    title_ = gtk_label_new("");
    gtk_widget_set_halign(title_, GTK_ALIGN_START);
    GtkWidget *line = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    plot_ = gtk_drawing_area_new();
    gtk_widget_set_size_request(plot_, -1, PLOT_HEIGHT_MIN);
    gtk_widget_set_hexpand(plot_, TRUE);
    gtk_widget_set_vexpand(plot_, TRUE);
    latest_ = gtk_label_new("");
    gtk_label_set_width_chars(GTK_LABEL(latest_), LATEST_WIDTH_CHARS);
    gtk_label_set_xalign(GTK_LABEL(latest_), 0);
    gtk_widget_set_valign(latest_, GTK_ALIGN_START);
    gtk_widget_set_margin_top(latest_, static_cast<int>(PAD));
    std::string suffix = std::to_string(index);
    // The index suffix gives each chart's plot and label distinct widget names.
    gtk_widget_set_name(plot_, ("chart_plot_" + suffix).c_str());
    gtk_widget_set_name(latest_, ("chart_latest_" + suffix).c_str());
    gtk_box_pack_start(GTK_BOX(line), plot_, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(line), latest_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row_), title_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row_), line, TRUE, TRUE, 0);
    gtk_widget_show_all(line);
    gtk_widget_show(title_);
    gtk_box_pack_start(parent, row_, TRUE, TRUE, 0);
    // The extra reference keeps row_ valid for the destructor's gtk_widget_destroy and
    // g_object_unref, even if the window has already destroyed it.
    g_object_ref(row_);  // the window may be destroyed first
    g_signal_connect(plot_, "draw", G_CALLBACK(on_draw), this);
}

// Destroying the row takes the plot, and its draw handler, with it.
StatisticsChart::~StatisticsChart() {
    gtk_widget_destroy(row_);
    g_object_unref(row_);
}

void StatisticsChart::set(ChartSeries &&series) {
    series_ = std::move(series);
    const char *unit = display_unit_name(series_.unit);
    // A unit with an empty display name gets no parentheses in the title.
    std::string title = *unit ? series_.name + " (" + unit + ")" : series_.name;
    if (series_.ended) title += " \u2014 ended";
    gtk_label_set_text(GTK_LABEL(title_), title.c_str());
    // An empty series passes NaN to chart_value_text instead of reading back() of an empty vector.
    double latest = series_.values.empty() ? NAN : series_.values.back();
    gtk_label_set_text(GTK_LABEL(latest_), chart_value_text(latest, series_.unit).c_str());
    gtk_widget_show(row_);
    gtk_widget_queue_draw(plot_);
}

void StatisticsChart::set_minutes(int minutes) {
    minutes_ = minutes;
    gtk_widget_queue_draw(plot_);
}

void StatisticsChart::hide() { gtk_widget_hide(row_); }

gboolean StatisticsChart::on_draw(GtkWidget *area, cairo_t *cairo, gpointer chart) {
    // Returning FALSE lets other handlers of the draw signal run after this one.
    static_cast<const StatisticsChart *>(chart)->draw(area, cairo);
    return FALSE;
}

void StatisticsChart::draw(GtkWidget *area, cairo_t *cairo) const {
    int width = gtk_widget_get_allocated_width(area);
    int height = gtk_widget_get_allocated_height(area);
    Colours colours = theme_colours(area);
    PangoLayout *layout = gtk_widget_create_pango_layout(area, nullptr);
    // The periods of the time axis, both ends included.
    int slots = static_cast<int>(std::max<int64_t>(minutes_ * 60000000000LL / std::max<int64_t>(series_.period_ns, 1), 1));
    // slots + 1 values fit because both ends of the axis hold a value; 300 slots show up to 301
    // values.
    size_t shown_count = std::min(series_.values.size(), static_cast<size_t>(slots) + 1);
    // Only the visible values are copied, so the scale fits the window rather than the whole
    // history.
    std::vector<double> shown(series_.values.end() - shown_count, series_.values.end());
    ChartScale scale = chart_scale(shown, series_.unit);
    int label_width = 0;
    for (const std::string &label : scale.labels) label_width = std::max(label_width, set_text(layout, label).width);
    int text_height = set_text(layout, "0").height;
    // The left edge leaves the widest tick label plus a gap, the top leaves half a text line so
    // the top label fits, and the bottom leaves one text line for the time axis.
    PlotArea plot{PAD + label_width + TICK_GAP, width - PAD, PAD + text_height / 2.0,
                  height - 1.0 - text_height};
    // A widget too small for a plot draws nothing, but the layout is still released.
    if (plot.right > plot.left && plot.bottom > plot.top) {
        draw_value_axis(cairo, layout, plot, scale, colours);
        draw_time_axis(cairo, layout, plot, series_, minutes_, colours);
        draw_values(cairo, plot, shown, series_.unit, scale, slots, colours);
    }
    g_object_unref(layout);
}
