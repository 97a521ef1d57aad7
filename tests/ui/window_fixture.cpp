/*
 * Helpers that read a GTK window the way a user sees it. Tree models are walked depth-first into
 * Row lists, cells are read raw or through a column's renderer, and the main loop is drained until
 * idle, in paced frames or until a condition holds. Window pixels can be saved and scanned for
 * chart lines, and GtkWarnings collects GTK-side warnings while it lives.
 */
#include "window_fixture.h"

#include <algorithm>
#include <functional>
#include <ostream>

#include <glib/gstdio.h>

#include "ui.h"
#include "ui_resources.h"

namespace ui_test {

std::ostream &operator<<(std::ostream &out, const Row &row) {
    return out << "{" << row.depth << ", \"" << row.label << "\", \"" << row.value << "\"}";
}

// The column must hold strings; a null value becomes "<unset>", which keeps it apart from a cell
// holding an empty string.
std::string text_at(GtkTreeModel *model, GtkTreeIter *row, int column) {
    gchar *text = nullptr;
    gtk_tree_model_get(model, row, column, &text, -1);
    std::string result = text != nullptr ? text : "<unset>";
    g_free(text);
    return result;
}

namespace {

// Pre-order walk: each row is appended before its children, top-level rows at depth 0, so the list
// reads like the expanded tree, with column 0 as label and column 1 as value.
void collect_rows(GtkTreeModel *model, GtkTreeIter *parent, int depth, std::vector<Row> &rows) {
    GtkTreeIter child;
    for (bool valid = gtk_tree_model_iter_children(model, &child, parent); valid;
         valid = gtk_tree_model_iter_next(model, &child)) {
        rows.push_back({depth, text_at(model, &child, 0), text_at(model, &child, 1)});
        collect_rows(model, &child, depth + 1, rows);
    }
}

}  // namespace

std::vector<Row> rows_of(GtkTreeModel *model) {
    std::vector<Row> rows;
    collect_rows(model, nullptr, 0, rows);
    return rows;
}

std::string rendered_text(GtkTreeViewColumn *column, GtkTreeModel *model, GtkTreeIter *row) {
    // Running the column's cell data function sets the renderer's text for this row; only the
    // column's first renderer is read.
    gtk_tree_view_column_cell_set_cell_data(column, model, row, FALSE, FALSE);
    GList *renderers = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
    gchar *text = nullptr;
    if (renderers != nullptr) g_object_get(renderers->data, "text", &text, nullptr);
    g_list_free(renderers);
    std::string result = text != nullptr ? text : "<unset>";
    g_free(text);
    return result;
}

std::string buffer_text(GtkTextBuffer *buffer) {
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar *text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    std::string result = text;
    g_free(text);
    return result;
}

void run_until_idle() {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// Five drains about 20 ms apart, roughly 100 ms, so timeouts and redraws get time to fire between
// drains.
void paint_frames() {
    for (int frame = 0; frame < 5; ++frame) {
        run_until_idle();
        g_usleep(20000);
    }
    run_until_idle();
}

// The condition is checked before each round, so one already true costs nothing; 600 rounds of at
// least 100 ms give up after about a minute.
bool pump_until(const std::function<bool()> &condition) {
    for (int round = 0; round < 600; ++round) {
        if (condition()) return true;
        paint_frames();
    }
    return false;
}

// Rows are expanded first so the cursor can land on a nested row; column 1 is matched against the
// key's text, the first match in pre-order wins, and false means no row has that key.
bool select_entity_row(GtkTreeView *view, const DDS_EntityKey_t &key) {
    char text[ENTITY_KEY_TEXT_LENGTH + 1];
    entity_key_tostr(&key, text);
    gtk_tree_view_expand_all(view);
    GtkTreeModel *model = gtk_tree_view_get_model(view);
    std::function<bool(GtkTreeIter *)> visit = [&](GtkTreeIter *parent) {
        GtkTreeIter child;
        for (bool valid = gtk_tree_model_iter_children(model, &child, parent); valid;
             valid = gtk_tree_model_iter_next(model, &child)) {
            if (text_at(model, &child, 1) == text) {
                GtkTreePath *path = gtk_tree_model_get_path(model, &child);
                gtk_tree_view_set_cursor(view, path, nullptr, FALSE);
                gtk_tree_path_free(path);
                return true;
            }
            if (visit(&child)) return true;
        }
        return false;
    };
    return visit(nullptr);
}

// Returns null if the grab or the PNG save fails; otherwise the caller owns the picture and must
// unref it.
GdkPixbuf *save_window_picture(GtkWidget *window, const std::string &directory, const std::string &name) {
    GdkWindow *surface = gtk_widget_get_window(window);
    GdkPixbuf *picture =
        gdk_pixbuf_get_from_window(surface, 0, 0, gdk_window_get_width(surface), gdk_window_get_height(surface));
    if (picture == nullptr) return nullptr;
    g_mkdir_with_parents(directory.c_str(), 0755);
    if (gdk_pixbuf_save(picture, (directory + "/" + name).c_str(), "png", nullptr, nullptr)) return picture;
    g_object_unref(picture);
    return nullptr;
}

namespace {

GtkWidget *named_widget(GtkWidget *root, const std::string &name) {
    if (gtk_widget_get_name(root) == name) return root;
    if (!GTK_IS_CONTAINER(root)) return nullptr;
    GList *children = gtk_container_get_children(GTK_CONTAINER(root));
    GtkWidget *found = nullptr;
    for (GList *child = children; child != nullptr && found == nullptr; child = child->next)
        found = named_widget(GTK_WIDGET(child->data), name);
    g_list_free(children);
    return found;
}

// Blue must beat red by more than 60 and green by more than 20: (40, 90, 200) counts, (150, 150,
// 200) does not.
bool line_coloured(const guchar *rgb) { return rgb[0] + 60 < rgb[2] && rgb[1] + 20 < rgb[2]; }

}  // namespace

GtkWidget *chart_part(GtkBuilder *builder, const char *part, int index) {
    GtkWidget *list = GTK_WIDGET(gtk_builder_get_object(builder, "statistics_charts_list"));
    return named_widget(list, std::string(part) + std::to_string(index));
}

// Counts pixel columns in the half-open box [x_from, x_to) × [y_from, y_to), clamped to the
// picture, that hold at least one line-coloured pixel; each column stops at its first hit.
int columns_with_a_line(GdkPixbuf *picture, int x_from, int x_to, int y_from, int y_to) {
    const guchar *pixels = gdk_pixbuf_read_pixels(picture);
    int stride = gdk_pixbuf_get_rowstride(picture), channels = gdk_pixbuf_get_n_channels(picture);
    x_to = std::min(x_to, gdk_pixbuf_get_width(picture));
    y_to = std::min(y_to, gdk_pixbuf_get_height(picture));
    int columns = 0;
    for (int x = std::max(x_from, 0); x < x_to; ++x) {
        bool line = false;
        for (int y = std::max(y_from, 0); y < y_to && !line; ++y) line = line_coloured(pixels + y * stride + x * channels);
        columns += line;
    }
    return columns;
}

// While this object lives, warnings and criticals from these four domains go to record instead of
// the default handler.
GtkWarnings::GtkWarnings() {
    auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL);
    handler_gtk_ = g_log_set_handler("Gtk", levels, record, this);
    handler_glib_ = g_log_set_handler("GLib", levels, record, this);
    handler_gobject_ = g_log_set_handler("GLib-GObject", levels, record, this);
    handler_pango_ = g_log_set_handler("Pango", levels, record, this);
}

GtkWarnings::~GtkWarnings() {
    g_log_remove_handler("Gtk", handler_gtk_);
    g_log_remove_handler("GLib", handler_glib_);
    g_log_remove_handler("GLib-GObject", handler_gobject_);
    g_log_remove_handler("Pango", handler_pango_);
}

void GtkWarnings::record(const gchar *domain, GLogLevelFlags, const gchar *message, gpointer self) {
    static_cast<GtkWarnings *>(self)->messages_.push_back(std::string(domain) + ": " + message);
}

void WindowTest::SetUp() {
    ASSERT_TRUE(init_gtk()) << "no display: run under Xvfb";
    builder = gtk_builder_new_from_string(BUILDER_STRING, -1);
    ASSERT_NE(builder, nullptr);
}

void WindowTest::TearDown() {
    // The window goes before the builder is released, and the loop is drained so its pending
    // callbacks run now rather than during the next test.
    if (GObject *window = object("window")) gtk_widget_destroy(GTK_WIDGET(window));
    g_object_unref(builder);
    run_until_idle();
}

}  // namespace ui_test
