#include "bench_probe.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "entity_rows.h"
#include "record_lock.h"
#include "ui.h"

namespace {

const guint TICK_MS = 100;

gint64 now_us() { return g_get_monotonic_time(); }
double ms(gint64 us) { return us / 1000.0; }

gint64 next_tick_us = 0;

// ---- A visible chart ----

enum class ChartStep { none, select, open_page, shown };
ChartStep chart_step = ChartStep::none;

gboolean on_chart_draw(GtkWidget *, cairo_t *, gpointer) {
    fprintf(stderr, "bench-probe chart-draw %.1f\n", ms(now_us()));
    return FALSE;
}

// Selects the first writer whose statistics came; false while there is none.
bool select_writer_with_statistics(UI *ui) {
    orrery_monitor *monitor = orrery_monitor_get_instance();
    if (monitor == nullptr) return false;
    RecordLock lock;
    DataWriterInfo *found = nullptr;
    monitor->writers.walk([&](DataWriterInfo *writer) {
        if (found == nullptr && writer->history) found = writer;
    });
    if (found != nullptr) ui->set_target(found);
    return found != nullptr;
}

// Brings the charts' page to the front of the detail notebook.
void open_statistics_page(GtkBuilder *builder) {
    GtkNotebook *notebook = GTK_NOTEBOOK(gtk_builder_get_object(builder, "detail_notebook"));
    GtkWidget *page = GTK_WIDGET(gtk_builder_get_object(builder, "statistics_page"));
    gtk_notebook_set_current_page(notebook, gtk_notebook_page_num(notebook, page));
}

// One step a tick: the selection, then (once the panel is laid out) the charts' page.
void advance_chart_steps() {
    UI *ui = UI::get_instance();
    if (ui == nullptr) return;
    if (chart_step == ChartStep::select && select_writer_with_statistics(ui)) {
        chart_step = ChartStep::open_page;
    } else if (chart_step == ChartStep::open_page) {
        open_statistics_page(ui->builder);
        chart_step = ChartStep::shown;
    }
}

gboolean on_tick(gpointer) {
    const gint64 now = now_us();
    fprintf(stderr, "bench-probe tick %.1f late %.1f\n", ms(now), ms(now - next_tick_us));
    next_tick_us = now + TICK_MS * 1000;
    advance_chart_steps();
    return G_SOURCE_CONTINUE;
}

// Endpoint rows (the third level: host, participant, endpoint) that hold a record.
int endpoint_rows(GtkTreeModel *store) {
    int count = 0;
    GtkTreeIter host, participant, endpoint;
    for (bool h = gtk_tree_model_get_iter_first(store, &host); h; h = gtk_tree_model_iter_next(store, &host))
        for (bool p = gtk_tree_model_iter_children(store, &participant, &host); p;
             p = gtk_tree_model_iter_next(store, &participant))
            for (bool e = gtk_tree_model_iter_children(store, &endpoint, &participant); e;
                 e = gtk_tree_model_iter_next(store, &endpoint)) {
                gpointer record = nullptr;
                gtk_tree_model_get(store, &endpoint, COL_INFO_PTR, &record, -1);
                if (record != nullptr) ++count;
            }
    return count;
}

// Arrival of the oldest and of the newest statistics sample not yet followed by a draw; 0 when
// there is none.
std::atomic<gint64> oldest_statistics_us{0};
std::atomic<gint64> newest_statistics_us{0};
// Whether endpoint rows were inserted since the last draw.
bool endpoints_inserted = true;

gboolean on_draw(GtkWidget *, cairo_t *, gpointer store) {
    const gint64 now = now_us();
    if (endpoints_inserted)
        fprintf(stderr, "bench-probe draw %.1f endpoints %d\n", ms(now), endpoint_rows(GTK_TREE_MODEL(store)));
    endpoints_inserted = false;
    const gint64 oldest = oldest_statistics_us.exchange(0), newest = newest_statistics_us.exchange(0);
    if (oldest != 0 && newest != 0)
        fprintf(stderr, "bench-probe stat-delay %.1f %.1f %.1f\n", ms(now), ms(now - oldest), ms(now - newest));
    return FALSE;
}

// Rows inserted below the visible part of the view do not make it draw: asks for a draw (at
// most one per frame) so that the moment the store is complete is followed by one.
void on_row_inserted(GtkTreeModel *, GtkTreePath *path, GtkTreeIter *, gpointer view) {
    if (gtk_tree_path_get_depth(path) != 3) return;
    endpoints_inserted = true;
    gtk_widget_queue_draw(GTK_WIDGET(view));
}

void stamp_statistics() {
    const gint64 now = now_us();
    gint64 none = 0;
    oldest_statistics_us.compare_exchange_strong(none, now);
    newest_statistics_us.store(now);
}

template <typename Record>
struct Wrapped {
    static void (*original)(Record *);
    static void call(Record *record) {
        stamp_statistics();
        if (original != nullptr) original(record);
    }
    static void wrap(void (**slot)(Record *)) {
        original = *slot;
        *slot = call;
    }
};
template <typename Record>
void (*Wrapped<Record>::original)(Record *) = nullptr;

}  // namespace

void bench_probe_wrap(orrery_monitor_listener *listener) {
    Wrapped<DomainParticipantInfo>::wrap(&listener->on_participant_stat_changed);
    Wrapped<DataWriterInfo>::wrap(&listener->on_datawriter_stat_changed);
    Wrapped<DataReaderInfo>::wrap(&listener->on_datareader_stat_changed);
}

void bench_probe_attach(GtkBuilder *builder) {
    next_tick_us = now_us() + TICK_MS * 1000;
    g_timeout_add(TICK_MS, on_tick, nullptr);
    GObject *view = gtk_builder_get_object(builder, "entity_tree");
    GObject *store = gtk_builder_get_object(builder, "entity_tree_store");
    g_signal_connect_after(view, "draw", G_CALLBACK(on_draw), store);
    g_signal_connect_after(store, "row-inserted", G_CALLBACK(on_row_inserted), view);
    if (getenv("VODAZADA_BENCH_CHART") != nullptr) {
        chart_step = ChartStep::select;
        // GTK draws a chart through the box that holds them all.
        GObject *charts = gtk_builder_get_object(builder, "statistics_charts_list");
        g_signal_connect_after(charts, "draw", G_CALLBACK(on_chart_draw), nullptr);
    }
    fprintf(stderr, "bench-probe ready %.1f\n", ms(now_us()));
}
