#include "entity_rows.h"

#include <cinttypes>
#include <cstdio>

namespace {

bool cell_holds(GtkTreeStore *store, GtkTreeIter *row, EntityColumn column, const std::string &text) {
    gchar *current = nullptr;
    gtk_tree_model_get(GTK_TREE_MODEL(store), row, column, &current, -1);
    bool same = current != nullptr && text == current;
    g_free(current);
    return same;
}

std::string decimal(uint64_t value) {
    char text[21];
    snprintf(text, sizeof text, "%" PRIu64, value);
    return text;
}

}  // namespace

void set_text_cell(GtkTreeStore *store, GtkTreeIter *row, EntityColumn column, const std::string &text) {
    if (!cell_holds(store, row, column, text)) gtk_tree_store_set(store, row, column, text.c_str(), -1);
}

void set_visible_cell(GtkTreeStore *store, GtkTreeIter *row, bool visible) {
    gboolean current = FALSE;
    gtk_tree_model_get(GTK_TREE_MODEL(store), row, COL_VISIBLE, &current, -1);
    if (static_cast<bool>(current) != visible) gtk_tree_store_set(store, row, COL_VISIBLE, visible, -1);
}

void set_counter_cells(GtkTreeStore *store, GtkTreeIter *row, EntityColumn count_column,
                       EntityColumn bytes_column, const DDSMonitoring_Count64 &count,
                       const DDSMonitoring_Count64 &bytes, bool show_total) {
    if (count.value == 0) return;
    set_text_cell(store, row, count_column, decimal(show_total ? count.value : count.change));
    set_text_cell(store, row, bytes_column, decimal(show_total ? bytes.value : bytes.change));
}
