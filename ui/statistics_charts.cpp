/*
 * Drives the statistics panel. The constructor looks up the page widgets and the range toggles
 * from a GtkBuilder, creates CHARTS_MAX charts in the list box, and applies whichever range button
 * is active. Each show() overload passes an entity's history and liveness to show_history, which
 * fills one chart for each series of that history type and hides the rest. Range toggles go
 * through follow_range to every chart's set_minutes.
 */
#include "statistics_charts.h"

#include <stdexcept>
#include <string>

namespace {

// The switch's buttons in the layout, with the minutes each one shows.
struct Range {
    const char *id;
    int minutes;
};
const Range RANGES[] = {{"chart_range_1", 1}, {"chart_range_5", 5}, {"chart_range_10", 10}};

const size_t CHARTS_MAX = 4;

template <typename Widget>
Widget *widget_of(GtkBuilder *builder, const char *id, GType type) {
    GObject *object = gtk_builder_get_object(builder, id);
    // The object's type is checked as well as its presence, so the cast below only ever sees an
    // object of the requested type.
    if (object == nullptr || !G_TYPE_CHECK_INSTANCE_TYPE(object, type))
        throw std::runtime_error(std::string("Cannot get statistics chart object ") + id);
    return reinterpret_cast<Widget *>(object);
}

}  // namespace

StatisticsCharts::StatisticsCharts(GtkBuilder *builder) {
    page_ = widget_of<GtkWidget>(builder, "statistics_page", GTK_TYPE_WIDGET);
    box_ = widget_of<GtkWidget>(builder, "statistics_charts_box", GTK_TYPE_WIDGET);
    none_label_ = widget_of<GtkWidget>(builder, "statistics_none_label", GTK_TYPE_WIDGET);
    GtkBox *list = widget_of<GtkBox>(builder, "statistics_charts_list", GTK_TYPE_BOX);
    for (const Range &range : RANGES) {
        GtkToggleButton *button = widget_of<GtkToggleButton>(builder, range.id, GTK_TYPE_TOGGLE_BUTTON);
        // The extra reference keeps the button valid for the destructor's disconnect and unref.
        range_buttons_.push_back(GTK_TOGGLE_BUTTON(g_object_ref(button)));  // the window may be destroyed first
        g_signal_connect(button, "toggled", G_CALLBACK(on_range_toggled), this);
    }
    for (size_t index = 0; index < CHARTS_MAX; ++index)
        charts_.push_back(std::make_unique<StatisticsChart>(list, static_cast<int>(index)));
    // The charts start from whichever button the layout made active; inactive buttons return early
    // in follow_range.
    for (GtkToggleButton *button : range_buttons_) follow_range(button);
}

StatisticsCharts::~StatisticsCharts() {
    for (GtkToggleButton *button : range_buttons_) {
        // Disconnecting first stops a later toggle from calling into a destroyed panel.
        g_signal_handlers_disconnect_by_data(button, this);
        g_object_unref(button);
    }
}

void StatisticsCharts::show(const DomainParticipantInfo &participant) {
    show_history(participant.history.get(), participant.is_alive());
}

void StatisticsCharts::show(const DataWriterInfo &writer) { show_history(writer.history.get(), writer.is_alive()); }

void StatisticsCharts::show(const DataReaderInfo &reader) { show_history(reader.history.get(), reader.is_alive()); }

void StatisticsCharts::clear() {
    gtk_widget_hide(box_);
    gtk_widget_hide(page_);
}

// The page stays while an entity is selected, so that selecting another one keeps it open;
// without a history it says why it has no charts.
void StatisticsCharts::show_page(bool with_charts) {
    gtk_widget_set_visible(box_, with_charts);
    gtk_widget_set_visible(none_label_, !with_charts);
    gtk_widget_show(page_);
}

template <typename History>
void StatisticsCharts::show_history(const History *history, bool alive) {
    if (history == nullptr) {
        show_page(false);
        return;
    }
    // This compile-time check means every series of the history type has its own chart.
    static_assert(History::SERIES_COUNT <= CHARTS_MAX, "one chart a series");
    const auto &ring = history->ring();
    for (size_t index = 0; index < CHARTS_MAX; ++index) {
        if (index >= History::SERIES_COUNT) {
            charts_[index]->hide();
            continue;
        }
        const SeriesDescription &description = History::SERIES[index];
        // The entity's series, the newest sample time and the period are copied into the chart,
        // which marks itself ended when the entity is no longer alive.
        charts_[index]->set({description.name, description.unit, ring.series(index), ring.newest_time_ns(),
                             ring.period_ns(), !alive});
    }
    show_page(true);
}

void StatisticsCharts::on_range_toggled(GtkToggleButton *button, gpointer panel) {
    static_cast<StatisticsCharts *>(panel)->follow_range(button);
}

// The switch's buttons form one radio group: the active one sets every chart's time axis.
void StatisticsCharts::follow_range(GtkToggleButton *button) {
    // "toggled" fires for the button that turned off as well as the one that turned on; only the
    // active one changes the charts.
    if (!gtk_toggle_button_get_active(button)) return;
    // range_buttons_ was filled in RANGES order, so the button's index is its range's index.
    for (size_t index = 0; index < range_buttons_.size(); ++index)
        if (range_buttons_[index] == button)
            for (auto &chart : charts_) chart->set_minutes(RANGES[index].minutes);
}
