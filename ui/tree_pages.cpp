/*
 * Wires the search entry and the window's Ctrl keys to the page stack. connect_tree_pages looks up
 * the window, the stack and the entry, and connects "search-changed" with the UI as its data. It
 * also builds an accelerator group whose closures carry either the stack or the entry as their
 * data. disconnect_tree_pages removes the entry's handlers by that same UI pointer, so it has to
 * run before the UI is freed.
 */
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

// GTK emits "search-changed" once typing pauses, so each pause filters both views once.
void on_search_changed(GtkSearchEntry *entry, gpointer data) {
    UI *ui = static_cast<UI *>(data);
    const char *text = gtk_entry_get_text(GTK_ENTRY(entry));
    // The lock is held across both calls because each view reads records and registries while it
    // filters again.
    RecordLock lock;
    ui->entity_tree->set_search(text);
    ui->topic_tree->set_search(text);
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
    // Each closure's data is the widget the handler acts on, and the handlers return TRUE so that
    // the key press is consumed.
    gtk_accel_group_connect(keys, key, GDK_CONTROL_MASK, GtkAccelFlags(0), g_cclosure_new(handler, target, nullptr));
}

}  // namespace

void connect_tree_pages(UI *ui) {
    GObject *window = require(ui->builder, "window");
    GObject *stack = require(ui->builder, "tree_stack");
    GObject *entry = require(ui->builder, "tree_search");
    g_signal_connect(entry, "search-changed", G_CALLBACK(on_search_changed), ui);
    GtkAccelGroup *keys = gtk_accel_group_new();
    connect_key(keys, GDK_KEY_1, G_CALLBACK(on_hosts_key), stack);
    connect_key(keys, GDK_KEY_2, G_CALLBACK(on_topics_key), stack);
    connect_key(keys, GDK_KEY_f, G_CALLBACK(on_search_key), entry);
    gtk_window_add_accel_group(GTK_WINDOW(window), keys);
    // After gtk_window_add_accel_group the window holds its own reference, so dropping ours leaves
    // the group alive for as long as the window.
    g_object_unref(keys);
}

void disconnect_tree_pages(UI *ui) {
    GObject *entry = gtk_builder_get_object(ui->builder, "tree_search");
    // Unlike connect_tree_pages, this tolerates a missing entry, so teardown never throws.
    if (entry != nullptr) g_signal_handlers_disconnect_by_data(entry, ui);
}
