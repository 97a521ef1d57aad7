// The statistics cells of the entity tree (scount, ssize, rcount, rsize). They are drawn from
// the row's record when the view paints the row, under the monitor's lock, so statistics never
// write the store. A cell is empty until the record's first statistics sample and while its
// sample count is zero; a count back at zero shows the last non-zero counters the tree was told
// of. For new statistics, at most every REDRAW_INTERVAL_MS, the rows in sight are announced as
// changed to the view's own model (the store, filter and sort models below it do no work): the
// view repaints them, and their accessible cells, which a screen reader reads, take the text
// drawn. A row out of sight catches up with the first batch that finds it in sight; "Show total
// stat" announces every row.
//
// Everything here runs on the GTK main thread.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <unordered_map>

#include "data_reader_info.h"
#include "data_writer_info.h"
#include "domain_participant_info.h"
#include "entity_rows.h"

struct CounterPair {
    DDSMonitoring_Count64 count{};
    DDSMonitoring_Count64 bytes{};
};

// What a record has sent and received; a writer receives nothing and a reader sends nothing.
// All zero before the record's first statistics sample: zeros then are no data.
struct RecordCounters {
    CounterPair sent;
    CounterPair received;
};
RecordCounters counters_of(const DomainParticipantInfo &participant);
RecordCounters counters_of(const DataWriterInfo &writer);
RecordCounters counters_of(const DataReaderInfo &reader);

class CounterCells {
public:
    static const guint REDRAW_INTERVAL_MS = 300;

    // Draws the four counter columns of the view (found on the builder); throws
    // std::runtime_error ("Cannot get counter column object") when one is missing.
    CounterCells(GtkBuilder *builder, GtkTreeView *view);
    ~CounterCells();
    CounterCells(const CounterCells &) = delete;
    CounterCells &operator=(const CounterCells &) = delete;

    // The record's statistics changed: its non-zero counters are kept, and the view is
    // repainted with the next batch. The caller holds the monitor's lock.
    void changed(const DomainParticipantInfo &participant);
    void changed(const DataWriterInfo &writer);
    void changed(const DataReaderInfo &reader);

    // The record is leaving: its kept counters go.
    void forget(const void *record) { last_non_zero_.erase(record); }

    // Running values instead of changes; every row is announced as changed at once.
    void set_show_total(bool show);

    // The text a counter column shows for a row of the view's model, "" for none.
    std::string text_of(GtkTreeModel *model, GtkTreeIter *row, EntityColumn column);

private:
    // One counter column, as the data of its cell data function.
    struct Column {
        CounterCells *cells;
        EntityColumn id;
    };

    void keep(const void *record, const RecordCounters &counters);
    void schedule_redraw();
    static gboolean on_redraw(gpointer self);
    void announce_rows_in_sight();
    void announce_every_row();
    static void draw_cell(GtkTreeViewColumn *column, GtkCellRenderer *renderer, GtkTreeModel *model,
                          GtkTreeIter *row, gpointer column_data);

    GtkTreeView *view_;
    Column columns_[4];
    bool show_total_ = false;
    guint redraw_source_ = 0;
    std::unordered_map<const void *, RecordCounters> last_non_zero_;
};
