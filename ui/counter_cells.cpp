#include "counter_cells.h"

#include <stdexcept>

#include "record_lock.h"

namespace {

const ViewColumn COUNTER_COLUMNS[] = {
    {"entity_tree_column_scount", COL_SCOUNT},
    {"entity_tree_column_ssize", COL_SSIZE},
    {"entity_tree_column_rcount", COL_RCOUNT},
    {"entity_tree_column_rsize", COL_RSIZE},
};

RecordCounters counters_of(const RowRecord &row) {
    switch (row.kind) {
    case RecordKind::participant:
        return counters_of(*static_cast<const DomainParticipantInfo *>(row.record));
    case RecordKind::writer:
        return counters_of(*static_cast<const DataWriterInfo *>(row.record));
    case RecordKind::reader:
        return counters_of(*static_cast<const DataReaderInfo *>(row.record));
    }
    return RecordCounters{};
}

}  // namespace

RecordCounters counters_of(const DomainParticipantInfo &participant) {
    if (!participant.has_statistics) return RecordCounters{};
    const auto &stat = participant.statistics;
    return RecordCounters{{stat.sent_sample_count, stat.sent_sample_bytes},
                          {stat.recv_sample_count, stat.recv_sample_bytes}};
}

RecordCounters counters_of(const DataWriterInfo &writer) {
    if (!writer.has_statistics) return RecordCounters{};
    return RecordCounters{{writer.statistics.sent_sample_count, writer.statistics.sent_sample_bytes}, {}};
}

RecordCounters counters_of(const DataReaderInfo &reader) {
    if (!reader.has_statistics) return RecordCounters{};
    return RecordCounters{{}, {reader.statistics.recv_sample_count, reader.statistics.recv_sample_bytes}};
}

CounterCells::CounterCells(GtkBuilder *builder, GtkTreeView *view) : view_(view) {
    for (size_t i = 0; i < G_N_ELEMENTS(COUNTER_COLUMNS); ++i) {
        auto *column = GTK_TREE_VIEW_COLUMN(gtk_builder_get_object(builder, COUNTER_COLUMNS[i].id));
        if (column == nullptr) throw std::runtime_error("Cannot get counter column object");
        columns_[i] = Column{this, COUNTER_COLUMNS[i].column};
        GList *renderers = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
        if (renderers != nullptr)
            gtk_tree_view_column_set_cell_data_func(column, GTK_CELL_RENDERER(renderers->data), draw_cell,
                                                    &columns_[i], nullptr);
        g_list_free(renderers);
    }
}

CounterCells::~CounterCells() {
    if (redraw_source_ != 0) g_source_remove(redraw_source_);
}

void CounterCells::changed(const DomainParticipantInfo &participant) { keep(&participant, counters_of(participant)); }
void CounterCells::changed(const DataWriterInfo &writer) { keep(&writer, counters_of(writer)); }
void CounterCells::changed(const DataReaderInfo &reader) { keep(&reader, counters_of(reader)); }

void CounterCells::set_show_total(bool show) {
    show_total_ = show;
    gtk_widget_queue_draw(GTK_WIDGET(view_));
}

void CounterCells::keep(const void *record, const RecordCounters &counters) {
    if (counters.sent.count.value != 0 || counters.received.count.value != 0) {
        RecordCounters &kept = last_non_zero_[record];
        if (counters.sent.count.value != 0) kept.sent = counters.sent;
        if (counters.received.count.value != 0) kept.received = counters.received;
    }
    schedule_redraw();
}

// One repaint of the view shows every visible row's current counters: in fixed-height mode
// GTK measures no row again for it.
void CounterCells::schedule_redraw() {
    if (redraw_source_ == 0) redraw_source_ = g_timeout_add(REDRAW_INTERVAL_MS, on_redraw, this);
}

gboolean CounterCells::on_redraw(gpointer self) {
    auto *cells = static_cast<CounterCells *>(self);
    cells->redraw_source_ = 0;
    gtk_widget_queue_draw(GTK_WIDGET(cells->view_));
    return G_SOURCE_REMOVE;
}

std::string CounterCells::text_of(GtkTreeModel *model, GtkTreeIter *row, EntityColumn column) {
    RowRecord row_record = record_of_row(model, row);
    if (row_record.record == nullptr) return "";
    RecordLock lock;
    RecordCounters counters = counters_of(row_record);
    bool sent = column == COL_SCOUNT || column == COL_SSIZE;
    CounterPair pair = sent ? counters.sent : counters.received;
    if (pair.count.value == 0) {
        auto kept = last_non_zero_.find(row_record.record);
        if (kept == last_non_zero_.end()) return "";
        pair = sent ? kept->second.sent : kept->second.received;
        if (pair.count.value == 0) return "";
    }
    bool bytes = column == COL_SSIZE || column == COL_RSIZE;
    return counter_text(bytes ? pair.bytes : pair.count, show_total_);
}

void CounterCells::draw_cell(GtkTreeViewColumn *, GtkCellRenderer *renderer, GtkTreeModel *model, GtkTreeIter *row,
                             gpointer column_data) {
    const auto *column = static_cast<const Column *>(column_data);
    std::string text = column->cells->text_of(model, row, column->id);
    g_object_set(renderer, "text", text.empty() ? nullptr : text.c_str(), nullptr);
}
