// The columns of the entity tree's store, the reading of a row's record and the text of its
// counter cells. Cells are written with set_text_cell / set_flag_cell (tree_rows.h).
#pragma once

#include <gtk/gtk.h>

#include <string>

#include <norvadds/dds_monitoring.h>

#include "record_changes.h"

// The 13 columns of entity_tree_store, in the layout's order.
enum EntityColumn {
    COL_ENTITY,       // host text, participant name, or "DataWriter" / "DataReader"
    COL_ENTITY_ID,    // key text; unset on host rows
    COL_TYPE,
    COL_TOPIC,
    COL_SCOUNT,       // the four counter columns stay unset: their cells are drawn from the record
    COL_SSIZE,
    COL_RCOUNT,
    COL_RSIZE,
    COL_STATUS,
    COL_VISIBLE,      // the filter's visible column (boolean)
    COL_INFO_PTR,     // the row's record (pointer)
    COL_BACKGROUND,
    COL_FOREGROUND,
};

// A column of the entity tree's view, by its id in the layout, and the store column it shows.
struct ViewColumn {
    const char *id;
    EntityColumn column;
};

// The record a row of the store (or of a model over it) stands for: the row's label tells a
// writer's or reader's row from a participant's. Host rows have no record (null).
struct RowRecord {
    RecordKind kind;
    void *record;
};
RowRecord record_of_row(GtkTreeModel *model, GtkTreeIter *row);

// A counter's text: its running value when show_total is set, else its latest change.
std::string counter_text(const DDSMonitoring_Count64 &counter, bool show_total);
