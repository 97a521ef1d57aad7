// Row helpers shared by the views, and the text rule for everything put into a GTK store.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <string>

#include "bounded_text.h"  // valid_utf8: the text rule for everything put into a store

// Under parent (NULL: the top level), finds the first child whose column 0 equals label and
// sets its column 1 when the value differs (an unchanged row is not touched, so the view does
// not redraw it); otherwise appends a new last child with label and value. A null value leaves
// column 1 unset. The row found or made is returned in out; true when it was appended.
bool update_row(GtkTreeStore *store, GtkTreeIter *parent, const char *label, const char *value,
                GtkTreeIter *out);

// Appends a new last child of parent with the label and value (two string columns).
void insert_row(GtkTreeStore *store, GtkTreeIter *parent, const char *label, const char *value,
                GtkTreeIter *out);

// Whether two iterators of one GtkTreeStore designate the same row.
inline bool same_row(const GtkTreeIter &a, const GtkTreeIter &b) { return a.user_data == b.user_data; }

// Set a cell of a string or boolean column unless it already holds the value: a cell that keeps
// its value emits no "row-changed", so the filter and sort models above the store do no work.
void set_text_cell(GtkTreeStore *store, GtkTreeIter *row, int column, const std::string &text);
void set_flag_cell(GtkTreeStore *store, GtkTreeIter *row, int column, bool value);
