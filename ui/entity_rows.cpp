/*
 * Reads a store row's record and kind, and formats counter cells as decimal text.
 */
#include "entity_rows.h"

#include <cinttypes>
#include <cstdio>

namespace {

std::string decimal(uint64_t value) {
    // 21 bytes hold the 20 digits of the largest uint64_t plus the terminator.
    char text[21];
    snprintf(text, sizeof text, "%" PRIu64, value);
    return text;
}

}  // namespace

RowRecord record_of_row(GtkTreeModel *model, GtkTreeIter *row) {
    gchar *label = nullptr;
    void *record = nullptr;
    gtk_tree_model_get(model, row, COL_ENTITY, &label, COL_INFO_PTR, &record, -1);
    // Any other label, host and node rows included, reads as a participant; g_strcmp0 also accepts
    // a null label.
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
