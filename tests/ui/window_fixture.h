// The real window under Xvfb: GTK initialised, a builder made from the embedded layout, and
// helpers to run the main loop until idle and to read a tree store back.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "entity_key.h"

namespace ui_test {

// One row of a tree store: its depth (0 for a top-level row) and its first two columns
// ("<unset>" for an unset text).
struct Row {
    int depth;
    std::string label;
    std::string value;
    bool operator==(const Row &other) const {
        return depth == other.depth && label == other.label && value == other.value;
    }
};
std::ostream &operator<<(std::ostream &out, const Row &row);

// Every row of the store, depth first in store order.
std::vector<Row> rows_of(GtkTreeModel *model);
// Column `column` (a string column) of the row, "<unset>" when unset.
std::string text_at(GtkTreeModel *model, GtkTreeIter *row, int column);
// The text the column's first renderer shows for the row, once the column's attributes and cell
// data function have set it; "<unset>" when none.
std::string rendered_text(GtkTreeViewColumn *column, GtkTreeModel *model, GtkTreeIter *row);

// The whole text of a text buffer.
std::string buffer_text(GtkTextBuffer *buffer);

// Runs the default main context until nothing is pending.
void run_until_idle();
// Lets the window paint its pending frames (about 100 ms).
void paint_frames();
// Paints frames until the condition holds (true) or a minute passed (false).
bool pump_until(const std::function<bool()> &condition);

// Expands the view and puts its cursor on the row of the entity (column 1, its key text), as a
// click would; false when there is no such row.
bool select_entity_row(GtkTreeView *view, const DDS_EntityKey_t &key);

// Saves the window as it is on screen in <directory>/<name> (PNG; the directory is made if need
// be); returns the picture, which the caller unrefs, or null when it could not be taken or saved.
GdkPixbuf *save_window_picture(GtkWidget *window, const std::string &directory, const std::string &name);

// A chart widget's name: "chart_plot_<index>" or "chart_latest_<index>".
GtkWidget *chart_part(GtkBuilder *builder, const char *part, int index);
// Columns in [x_from, x_to) of the picture that hold a pixel of a chart's line (the theme's
// selection colour, blue in the default theme) between rows y_from and y_to.
int columns_with_a_line(GdkPixbuf *picture, int x_from, int x_to, int y_from, int y_to);

// Collects GTK and GLib warnings and criticals while it exists (tests assert there are none).
class GtkWarnings {
public:
    GtkWarnings();
    ~GtkWarnings();
    const std::vector<std::string> &messages() const { return messages_; }

private:
    static void record(const gchar *domain, GLogLevelFlags level, const gchar *message, gpointer self);
    std::vector<std::string> messages_;
    guint handler_gtk_;
    guint handler_glib_;
    guint handler_gobject_;
    guint handler_pango_;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    GObject *object(const char *id) { return gtk_builder_get_object(builder, id); }

    GtkBuilder *builder = nullptr;
};

}  // namespace ui_test
