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

RowRecord record_of_row(GtkTreeModel *model, GtkTreeIter *row) {
    gchar *label = nullptr;
    void *record = nullptr;
    gtk_tree_model_get(model, row, COL_ENTITY, &label, COL_INFO_PTR, &record, -1);
    RecordKind kind = RecordKind::participant;
    if (g_strcmp0(label, "DataWriter") == 0)
        kind = RecordKind::writer;
    else if (g_strcmp0(label, "DataReader") == 0)
        kind = RecordKind::reader;
    g_free(label);
    return RowRecord{kind, record};
}

std::string counter_text(const DDSMonitoring_Count64 &counter, bool show_total) {
    return decimal(show_total ? counter.value : counter.change);
}
