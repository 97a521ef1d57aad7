#include "ui.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "detail_info.h"
#include "entity_tree.h"
#include "orrery_log.h"
#include "orrery_logger.h"
#include "orrery_monitor.h"
#include "qos_tree.h"
#include "record_lock.h"
#include "snapshot_export.h"
#include "topic_tree.h"
#include "tree_pages.h"
#include "ui_resources.h"

namespace {

UI *ORRERY_UI = nullptr;

const guint STYLE_PRIORITY = 600;  // GTK_STYLE_PROVIDER_PRIORITY_APPLICATION

#define UI_LOG(level, ...) ORRERY_LOG_WRITE(ORRERY_LOG.load(), level, __VA_ARGS__)

GtkBuilder *builder_from_layout() {
    GtkBuilder *builder = gtk_builder_new();
    if (gtk_builder_add_from_string(builder, BUILDER_STRING, strlen(BUILDER_STRING), nullptr) == 0) {
        g_object_unref(builder);
        return nullptr;
    }
    return builder;
}

// The record of a selected row, found under the monitor's lock; logs why when there is none.
template <typename Record>
Record *find_selected(const EntityRegistry<Record> &registry, const DDS_EntityKey_t &key,
                      const char *missing) {
    Record *record = registry.find(key);
    if (record == nullptr) UI_LOG(ORRERY_LOG_WARN, "UI Cannot get %s", missing);
    return record;
}

// Column 1 (EntityId) of the row under the view's cursor, or "" for a row without one (a host,
// topic or type row), or nothing when there is no cursor.
bool cursor_entity_id(GtkTreeView *view, std::string *entity_id) {
    GtkTreePath *path = nullptr;
    gtk_tree_view_get_cursor(view, &path, nullptr);
    if (path == nullptr) return false;
    GtkTreeModel *model = gtk_tree_view_get_model(view);
    GtkTreeIter row;
    bool found = gtk_tree_model_get_iter(model, &row, path);
    gtk_tree_path_free(path);
    if (!found) return false;
    gchar *text = nullptr;
    gtk_tree_model_get(model, &row, 1, &text, -1);
    *entity_id = text != nullptr ? text : "";
    g_free(text);
    return true;
}

// True while the view handles a row leaving its model (the entity disposed, or hidden by a
// filter): GTK then puts the cursor on a neighbouring row by itself, which the user never chose.
// A view without a model (the Topics view while it is filled again) has no row to select.
bool cursor_moved_off_a_leaving_row(GtkTreeView *view) {
    GtkTreeModel *model = gtk_tree_view_get_model(view);
    if (model == nullptr) return false;
    GSignalInvocationHint *emission = g_signal_get_invocation_hint(model);
    return emission != nullptr && emission->signal_id == g_signal_lookup("row-deleted", GTK_TYPE_TREE_MODEL);
}

}  // namespace

void gdk_without_gl() { g_setenv("GDK_GL", "disable", FALSE); }

bool init_gtk() {
    gdk_without_gl();
    const int attempts = 10;
    const gulong pause_us = 50000;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        if (gtk_init_check(nullptr, nullptr)) return true;
        if (attempt < attempts) g_usleep(pause_us);
    }
    return false;
}

void css_load() {
    GtkCssProvider *provider = gtk_css_provider_new();
    gtk_style_context_add_provider_for_screen(gdk_display_get_default_screen(gdk_display_get_default()),
                                              GTK_STYLE_PROVIDER(provider), STYLE_PRIORITY);
    gtk_css_provider_load_from_data(provider, STYLE_STRING, strlen(STYLE_STRING), nullptr);
    g_object_unref(provider);
}

UI::UI() {
    if (!init_gtk()) throw std::runtime_error("Cannot create UI");
    css_load();
    builder = builder_from_layout();
    if (builder == nullptr) throw std::runtime_error("Cannot create UI");
    gtk_builder_connect_signals(builder, nullptr);
    try {
        entity_tree = new EntityTree(builder, topic_verdicts);
        topic_tree = new TopicTree(builder, topic_verdicts);
        try {
            qos_tree = new QosTree(builder);
        } catch (const std::runtime_error &error) {
            UI_LOG(ORRERY_LOG_ERROR, "UI %s", error.what());
            throw std::runtime_error("Cannot create UI");
        }
        detail_info = new DetailInfo(builder);
        connect_tree_pages(this);
    } catch (...) {
        destroy_views();
        g_object_unref(builder);
        throw;
    }
    entity_tree->set_on_cursor_changed(entity_tree_on_cursor_changed, this);
    topic_tree->set_on_cursor_changed(entity_tree_on_cursor_changed, this);
    entity_tree->set_on_filter_changed([this](const EntityFilter &filter) { topic_tree->set_filter(filter); });
    g_signal_connect(gtk_builder_get_object(builder, "btn_export"), "clicked",
                     G_CALLBACK(snapshot_export_on_clicked), gtk_builder_get_object(builder, "window"));
}

// The window goes before the views whose cell functions draw it: a window left behind would
// be drawn again with views already freed. The builder keeps a reference to every widget, so
// the views may still let go of their destroyed ones. No main loop is left to quit by then.
UI::~UI() {
    disconnect_tree_pages(this);
    if (GObject *window = gtk_builder_get_object(builder, "window")) {
        g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(gtk_main_quit), nullptr);
        gtk_widget_destroy(GTK_WIDGET(window));
    }
    destroy_views();
    g_object_unref(builder);
    if (ORRERY_UI == this) ORRERY_UI = nullptr;
}

void UI::destroy_views() {
    delete entity_tree;
    entity_tree = nullptr;
    delete topic_tree;
    topic_tree = nullptr;
    delete qos_tree;
    qos_tree = nullptr;
    delete detail_info;
    detail_info = nullptr;
}

UI *UI::get_instance() {
    static std::atomic<uint8_t> ui_lock{0};
    while (ui_lock.exchange(1, std::memory_order_acq_rel) != 0) {
    }
    if (ORRERY_UI == nullptr) {
        try {
            ORRERY_UI = new UI();
        } catch (const std::exception &error) {
            UI_LOG(ORRERY_LOG_ERROR, "UI %s", error.what());
        }
    }
    UI *instance = ORRERY_UI;
    ui_lock.store(0, std::memory_order_release);
    return instance;
}

void UI::start() { gtk_main(); }

template <typename Record>
void UI::show_target(Record *record) {
    if (record == target && target_node.empty()) return;
    UI_LOG(ORRERY_LOG_DEBUG, "UI Show %s", entity_key_text(*record->get_entity_key()).c_str());
    qos_tree->set_target(record);
    detail_info->set_target(record);
    target = record;
    target_node.clear();
}

void UI::set_target(DomainParticipantInfo *participant) { show_target(participant); }
void UI::set_target(DataWriterInfo *writer) { show_target(writer); }
void UI::set_target(DataReaderInfo *reader) { show_target(reader); }

void UI::set_target(DomainParticipantInfo *participant, const std::string &node_name) {
    if (participant == target && node_name == target_node) return;
    UI_LOG(ORRERY_LOG_DEBUG, "UI Show node %s", node_name.c_str());
    qos_tree->set_target(participant);
    detail_info->set_target(participant, node_name);
    target = participant;
    target_node = node_name;
}

void UI::reset_target() {
    qos_tree->reset_target();
    detail_info->reset_target();
    target = nullptr;
    target_node.clear();
}

void UI::forget(const void *record) {
    if (target == record || qos_tree->is_target(record) || detail_info->is_target(record))
        reset_target();
}

// Routes the selected row of either view to the QoS tree and the detail panel, by the kind its
// key encodes.
// When the selected row leaves the tree, the panes keep its entity (a disposed one says so in
// the detail panel, and what it was stays readable) and no other row is shown selected.
void entity_tree_on_cursor_changed(GtkTreeView *view, void *data) {
    UI *ui = static_cast<UI *>(data);
    if (cursor_moved_off_a_leaving_row(view)) {
        gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(view));
        return;
    }
    orrery_monitor *monitor = orrery_monitor_get_instance();
    std::string entity_id;
    if (monitor == nullptr || !cursor_entity_id(view, &entity_id)) return;
    if (entity_id.empty()) {
        ui->reset_target();
        return;
    }
    DDS_EntityKey_t key{};
    entity_key_fromstr(&key, entity_id.c_str());
    uint8_t kind = key.value[15] & 0x0f;
    bool participant = key.value[12] == 0 && key.value[13] == 0 && key.value[14] == 0 && key.value[15] == 0;
    RecordLock lock;
    if (participant && entity_id.size() > ENTITY_KEY_TEXT_LENGTH + 1) {  // a node row: the key, a space, the name
        if (DomainParticipantInfo *record = find_selected(monitor->participants, key, "DomainParticipantInfo"))
            ui->set_target(record, entity_id.substr(ENTITY_KEY_TEXT_LENGTH + 1));
    } else if (participant) {
        if (DomainParticipantInfo *record = find_selected(monitor->participants, key, "DomainParticipantInfo"))
            ui->set_target(record);
    } else if (kind == 2 || kind == 3) {
        if (DataWriterInfo *record = find_selected(monitor->writers, key, "DataWriterInfo")) ui->set_target(record);
    } else if (kind == 4 || kind == 7) {
        if (DataReaderInfo *record = find_selected(monitor->readers, key, "DataReaderInfo")) ui->set_target(record);
    } else {
        UI_LOG(ORRERY_LOG_WARN, "UI Cannot update entity tree target: Unknown kind");
    }
}
