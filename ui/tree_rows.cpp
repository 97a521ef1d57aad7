/*
 * Helpers that write to a GtkTreeStore only when a cell's value changes. A label lookup scans the
 * parent's children linearly on column 0, so update_row costs one string read per sibling. The
 * cell setters read the current value first and skip gtk_tree_store_set when it already matches.
 */
#include "tree_rows.h"

#include <cstring>

namespace {

bool find_child_by_label(GtkTreeStore *store, GtkTreeIter *parent, const char *label, GtkTreeIter *out) {
    GtkTreeModel *model = GTK_TREE_MODEL(store);
    for (bool valid = gtk_tree_model_iter_children(model, out, parent); valid;
         valid = gtk_tree_model_iter_next(model, out)) {
        gchar *text = nullptr;
        gtk_tree_model_get(model, out, 0, &text, -1);
        // A row whose column 0 is unset never matches, not even an empty label.
        bool same = text != nullptr && strcmp(text, label) == 0;
        g_free(text);
        if (same) return true;
    }
    return false;
}

bool cell_holds(GtkTreeStore *store, GtkTreeIter *row, int column, const std::string &text) {
    gchar *current = nullptr;
    gtk_tree_model_get(GTK_TREE_MODEL(store), row, column, &current, -1);
    // An unset cell never matches, so an empty text is still written and the cell holds "" instead
    // of NULL.
    bool same = current != nullptr && text == current;
    g_free(current);
    return same;
}

}  // namespace

bool update_row(GtkTreeStore *store, GtkTreeIter *parent, const char *label, const char *value,
                GtkTreeIter *out) {
    if (!find_child_by_label(store, parent, label, out)) {
        insert_row(store, parent, label, value, out);
        return true;
    }
    gchar *shown = nullptr;
    gtk_tree_model_get(GTK_TREE_MODEL(store), out, 1, &shown, -1);
    // g_strcmp0 treats two NULLs as equal, so a null value leaves an unset cell alone but clears a
    // set one.
    if (g_strcmp0(shown, value) != 0) gtk_tree_store_set(store, out, 1, value, -1);
    g_free(shown);
    return false;
}

void insert_row(GtkTreeStore *store, GtkTreeIter *parent, const char *label, const char *value,
                GtkTreeIter *out) {
    gtk_tree_store_insert_with_values(store, out, parent, -1, 0, label, 1, value, -1);
}

void set_text_cell(GtkTreeStore *store, GtkTreeIter *row, int column, const std::string &text) {
    if (!cell_holds(store, row, column, text)) gtk_tree_store_set(store, row, column, text.c_str(), -1);
}

void set_flag_cell(GtkTreeStore *store, GtkTreeIter *row, int column, bool value) {
    gboolean current = FALSE;
    gtk_tree_model_get(GTK_TREE_MODEL(store), row, column, &current, -1);
    // The read gboolean is converted to bool, so any nonzero stored value counts as true.
    if (static_cast<bool>(current) != value) gtk_tree_store_set(store, row, column, value, -1);
}

