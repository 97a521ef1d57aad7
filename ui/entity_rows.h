// The columns of the entity tree's store and the writers of its cells. Every writer compares
// before it sets, so a cell that keeps its value emits no "row-changed" and the filter and sort
// models above the store do no work for it.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include <norvadds/dds_monitoring.h>

// The 13 columns of entity_tree_store, in the layout's order.
enum EntityColumn {
    COL_ENTITY,       // host text, participant name, or "DataWriter" / "DataReader"
    COL_ENTITY_ID,    // key text; unset on host rows
    COL_TYPE,
    COL_TOPIC,
    COL_SCOUNT,
    COL_SSIZE,
    COL_RCOUNT,
    COL_RSIZE,
    COL_STATUS,
    COL_VISIBLE,      // the filter's visible column (boolean)
    COL_INFO_PTR,     // the row's record (pointer)
    COL_BACKGROUND,
    COL_FOREGROUND,
};

// Sets a text cell unless it already holds text.
void set_text_cell(GtkTreeStore *store, GtkTreeIter *row, EntityColumn column, const std::string &text);
// Sets the visible cell unless it already holds visible.
void set_visible_cell(GtkTreeStore *store, GtkTreeIter *row, bool visible);

// Writes one pair of statistics cells (a sample count and its bytes): the running values when
// show_total is set, else their latest changes. Nothing is written while the running sample
// count is zero.
void set_counter_cells(GtkTreeStore *store, GtkTreeIter *row, EntityColumn count_column,
                       EntityColumn bytes_column, const DDSMonitoring_Count64 &count,
                       const DDSMonitoring_Count64 &bytes, bool show_total);
