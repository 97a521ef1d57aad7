/*
 * Supplies the entity tree's four statistics columns from records instead of the store. The
 * constructor sets draw_cell on each column's first renderer; draw_cell asks text_of, which reads
 * the row's record under RecordLock. When a count is zero, text_of falls back to the counters kept
 * in last_non_zero_, keyed by the record's address. changed() passes through keep, which stores
 * non-zero counters and schedules a single timeout; on_redraw then announces the rows in sight so
 * GTK repaints them.
 */
#include "counter_cells.h"

#include <stdexcept>

#include "record_lock.h"

namespace {

// Builder ids and the model column each one draws. The constructor fills columns_ from this table
// in order, and columns_ has room for four entries.
const ViewColumn COUNTER_COLUMNS[] = {
    {"entity_tree_column_scount", COL_SCOUNT},
    {"entity_tree_column_ssize", COL_SSIZE},
    {"entity_tree_column_rcount", COL_RCOUNT},
    {"entity_tree_column_rsize", COL_RSIZE},
};

// Dispatches on the row's kind to the typed overloads. A kind outside the switch gives all zeros,
// which text_of shows as an empty cell.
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

// Tells the view that the row changed: it repaints the row and reads its accessible cells again.
gboolean announce_row(GtkTreeModel *model, GtkTreePath *path, GtkTreeIter *row, gpointer) {
    gtk_tree_model_row_changed(model, path, row);
    // FALSE keeps gtk_tree_model_foreach going to the next row.
    return FALSE;
}

// Moves path to the row the view shows after it; false after the last one.
bool next_shown_row(GtkTreeView *view, GtkTreeModel *model, GtkTreePath *path) {
    // An expanded row's first child comes next; a collapsed row's children are skipped.
    if (gtk_tree_view_row_expanded(view, path)) {
        gtk_tree_path_down(path);
        return true;
    }
    GtkTreeIter row;
    // Tries the next sibling. If none exists, it climbs to the parent and tries the parent's next
    // sibling; a climb that leaves depth zero has passed the top level and ends the walk.
    for (;;) {
        gtk_tree_path_next(path);
        if (gtk_tree_model_get_iter(model, &row, path)) return true;
        if (!gtk_tree_path_up(path) || gtk_tree_path_get_depth(path) == 0) return false;
    }
}

}  // namespace

RecordCounters counters_of(const DomainParticipantInfo &participant) {
    // With no statistics sample yet, zeros stand for no data and give empty cells.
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
        // The address of columns_[i] is the data function's user data, so it must stay fixed;
        // copying the object is deleted.
        columns_[i] = Column{this, COUNTER_COLUMNS[i].column};
        GList *renderers = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
        if (renderers != nullptr)
            gtk_tree_view_column_set_cell_data_func(column, GTK_CELL_RENDERER(renderers->data), draw_cell,
                                                    &columns_[i], nullptr);
        // Frees only the list; the renderers stay with their column.
        g_list_free(renderers);
    }
}

CounterCells::~CounterCells() {
    // A pending timeout would otherwise call on_redraw with a destroyed object.
    if (redraw_source_ != 0) g_source_remove(redraw_source_);
}

void CounterCells::changed(const DomainParticipantInfo &participant) { keep(&participant, counters_of(participant)); }
void CounterCells::changed(const DataWriterInfo &writer) { keep(&writer, counters_of(writer)); }
void CounterCells::changed(const DataReaderInfo &reader) { keep(&reader, counters_of(reader)); }

void CounterCells::set_show_total(bool show) {
    show_total_ = show;
    announce_every_row();
}

void CounterCells::keep(const void *record, const RecordCounters &counters) {
    // Each direction is kept on its own. Example: a participant sends 5 and then reports sent 0,
    // and its kept sent stays 5; its received part changes only on a non-zero count. All-zero
    // counters still schedule a redraw.
    if (counters.sent.count.value != 0 || counters.received.count.value != 0) {
        RecordCounters &kept = last_non_zero_[record];
        if (counters.sent.count.value != 0) kept.sent = counters.sent;
        if (counters.received.count.value != 0) kept.received = counters.received;
    }
    schedule_redraw();
}

// One batch shows every visible row's current counters: in fixed-height mode GTK measures no
// row again for it.
void CounterCells::schedule_redraw() {
    // While a timeout is pending, later changes join it, so many changed() calls within
    // REDRAW_INTERVAL_MS repaint once.
    if (redraw_source_ == 0) redraw_source_ = g_timeout_add(REDRAW_INTERVAL_MS, on_redraw, this);
}

gboolean CounterCells::on_redraw(gpointer self) {
    auto *cells = static_cast<CounterCells *>(self);
    // Cleared first, so the next change schedules a new one-shot timeout (G_SOURCE_REMOVE).
    cells->redraw_source_ = 0;
    cells->announce_rows_in_sight();
    return G_SOURCE_REMOVE;
}

// "row-changed" goes to the view's own model: GTK's accessible cells take a new text only when
// their row changes, and the counters are never written to the store.
void CounterCells::announce_rows_in_sight() {
    GtkTreePath *first = nullptr, *last = nullptr;
    // Fails when no rows are shown, and then nothing is allocated to free.
    if (!gtk_tree_view_get_visible_range(view_, &first, &last)) return;
    GtkTreeModel *model = gtk_tree_view_get_model(view_);
    GtkTreeIter row;
    do {
        if (gtk_tree_model_get_iter(model, &row, first)) announce_row(model, first, &row, nullptr);
    } while (next_shown_row(view_, model, first) && gtk_tree_path_compare(first, last) <= 0);
    gtk_tree_path_free(first);
    gtk_tree_path_free(last);
}

void CounterCells::announce_every_row() {
    // Also reaches rows out of sight and children of collapsed rows, with one signal per row of
    // the model.
    gtk_tree_model_foreach(gtk_tree_view_get_model(view_), announce_row, nullptr);
}

std::string CounterCells::text_of(GtkTreeModel *model, GtkTreeIter *row, EntityColumn column) {
    RowRecord row_record = record_of_row(model, row);
    // A row with no record, or a kind that record_of_row does not resolve, gets an empty cell.
    if (row_record.record == nullptr) return "";
    // Held until return, while the record's counters and the kept ones are read.
    RecordLock lock;
    RecordCounters counters = counters_of(row_record);
    bool sent = column == COL_SCOUNT || column == COL_SSIZE;
    CounterPair pair = sent ? counters.sent : counters.received;
    // Example: a reader whose received count drops from 42 to 0 shows the kept 42 and its bytes.
    // With nothing kept, or a kept zero, the cell stays empty.
    if (pair.count.value == 0) {
        auto kept = last_non_zero_.find(row_record.record);
        if (kept == last_non_zero_.end()) return "";
        pair = sent ? kept->second.sent : kept->second.received;
        if (pair.count.value == 0) return "";
    }
    bool bytes = column == COL_SSIZE || column == COL_RSIZE;
    // The column chooses count or bytes; show_total_ goes to counter_text unchanged.
    return counter_text(bytes ? pair.bytes : pair.count, show_total_);
}

void CounterCells::draw_cell(GtkTreeViewColumn *, GtkCellRenderer *renderer, GtkTreeModel *model, GtkTreeIter *row,
                             gpointer column_data) {
    const auto *column = static_cast<const Column *>(column_data);
    std::string text = column->cells->text_of(model, row, column->id);
    // An empty text sets the renderer's text to null, so the cell draws blank.
    g_object_set(renderer, "text", text.empty() ? nullptr : text.c_str(), nullptr);
}
