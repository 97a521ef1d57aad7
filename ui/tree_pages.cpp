#include "tree_pages.h"

#include <gtk/gtk.h>

#include <stdexcept>

#include "entity_tree.h"
#include "record_lock.h"
#include "topic_tree.h"
#include "ui.h"

namespace {

GObject *require(GtkBuilder *builder, const char *id) {
    GObject *object = gtk_builder_get_object(builder, id);
    if (object == nullptr) throw std::runtime_error(std::string("Cannot get ") + id);
    return object;
}

// A plain entry, not GTK's search entry: the latter's loupe is an SVG icon, and drawing it loads
// an SVG renderer, some 9 MiB, for an ornament (the placeholder text says what the entry is for).
// Its text filters both views once typing pauses, or at once on Enter.
const guint SEARCH_PAUSE_MS = 150;
const char SEARCH_TIMER[] = "orrery-search-timer";

void apply_search(GtkEntry *entry, UI *ui) {
    RecordLock lock;
    const char *text = gtk_entry_get_text(entry);
    ui->entity_tree->set_search(text);
    ui->topic_tree->set_search(text);
}

void stop_search_timer(GtkEntry *entry) {
    guint timer = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(entry), SEARCH_TIMER));
    if (timer != 0) g_source_remove(timer);
    g_object_set_data(G_OBJECT(entry), SEARCH_TIMER, nullptr);
}

struct PausedSearch {
    GtkEntry *entry;
    UI *ui;
};

gboolean on_search_pause(gpointer data) {
    auto *search = static_cast<PausedSearch *>(data);
    g_object_set_data(G_OBJECT(search->entry), SEARCH_TIMER, nullptr);
    apply_search(search->entry, search->ui);
    return G_SOURCE_REMOVE;
}

void on_search_changed(GtkEntry *entry, gpointer ui) {
    stop_search_timer(entry);
    guint timer = g_timeout_add_full(G_PRIORITY_DEFAULT, SEARCH_PAUSE_MS, on_search_pause,
                                     new PausedSearch{entry, static_cast<UI *>(ui)},
                                     [](gpointer data) { delete static_cast<PausedSearch *>(data); });
    g_object_set_data(G_OBJECT(entry), SEARCH_TIMER, GUINT_TO_POINTER(timer));
}

void on_search_activate(GtkEntry *entry, gpointer ui) {
    stop_search_timer(entry);
    apply_search(entry, static_cast<UI *>(ui));
}

gboolean show_page(GtkStack *stack, const char *page) {
    gtk_stack_set_visible_child_name(stack, page);
    return TRUE;
}

gboolean on_hosts_key(GtkAccelGroup *, GObject *, guint, GdkModifierType, gpointer stack) {
    return show_page(GTK_STACK(stack), "hosts");
}

gboolean on_topics_key(GtkAccelGroup *, GObject *, guint, GdkModifierType, gpointer stack) {
    return show_page(GTK_STACK(stack), "topics");
}

gboolean on_search_key(GtkAccelGroup *, GObject *, guint, GdkModifierType, gpointer entry) {
    gtk_widget_grab_focus(GTK_WIDGET(entry));
    return TRUE;
}

void connect_key(GtkAccelGroup *keys, guint key, GCallback handler, GObject *target) {
    gtk_accel_group_connect(keys, key, GDK_CONTROL_MASK, GtkAccelFlags(0), g_cclosure_new(handler, target, nullptr));
}

}  // namespace

void connect_tree_pages(UI *ui) {
    GObject *window = require(ui->builder, "window");
    GObject *stack = require(ui->builder, "tree_stack");
    GObject *entry = require(ui->builder, "tree_search");
    g_signal_connect(entry, "changed", G_CALLBACK(on_search_changed), ui);
    g_signal_connect(entry, "activate", G_CALLBACK(on_search_activate), ui);
    GtkAccelGroup *keys = gtk_accel_group_new();
    connect_key(keys, GDK_KEY_1, G_CALLBACK(on_hosts_key), stack);
    connect_key(keys, GDK_KEY_2, G_CALLBACK(on_topics_key), stack);
    connect_key(keys, GDK_KEY_f, G_CALLBACK(on_search_key), entry);
    gtk_window_add_accel_group(GTK_WINDOW(window), keys);
    g_object_unref(keys);
}

void disconnect_tree_pages(UI *ui) {
    GObject *entry = gtk_builder_get_object(ui->builder, "tree_search");
    if (entry == nullptr) return;
    g_signal_handlers_disconnect_by_data(entry, ui);
    stop_search_timer(GTK_ENTRY(entry));
}
