#include "entity_tree.h"

#include <stdexcept>

#include "counter_cells.h"
#include "entity_rows.h"
#include "full_names.h"
#include "orrery_log.h"
#include "orrery_logger.h"
#include "orrery_monitor.h"
#include "record_lock.h"
#include "record_texts.h"
#include "shown_names.h"
#include "tree_rows.h"

namespace {

const char CANNOT_FIND_HOST[] = "Cannot find Host from EntityTree";
const char CANNOT_FIND_PARTICIPANT_ROW[] = "Cannot find DomainParticipant from EntityTree";
const char CANNOT_FIND_PARTICIPANT_RECORD[] = "Cannot find DomainParticipantInfo";

// The check buttons carry the tree they act on, so that their idle callbacks find it, or find
// nothing once the tree is gone.
const char TREE_OF_BUTTON[] = "orrery-entity-tree";

const char *label_of(const DataWriterInfo &) { return "DataWriter"; }
const char *label_of(const DataReaderInfo &) { return "DataReader"; }

template <typename Endpoint>
std::string missing_row_message(const Endpoint &endpoint) {
    return std::string("Cannot find ") + label_of(endpoint) + " from EntityTree";
}

orrery_monitor *require_monitor() {
    orrery_monitor *monitor = orrery_monitor_get_instance();
    if (monitor == nullptr) throw std::runtime_error(CANNOT_FIND_PARTICIPANT_RECORD);
    return monitor;
}

DomainParticipantInfo *find_participant_record(const EntityInfo &endpoint) {
    DDS_EntityKey_t key = participant_key_of(endpoint.get_entity_key());
    DomainParticipantInfo *participant = require_monitor()->participants.find(key);
    if (participant == nullptr) throw std::runtime_error(CANNOT_FIND_PARTICIPANT_RECORD);
    return participant;
}

// A writer or reader may be seen before its participant: the participant gets a record of its
// own (no host address yet) until its discovery sample fills it.
DomainParticipantInfo *find_or_create_participant_record(const EntityInfo &endpoint) {
    orrery_monitor *monitor = require_monitor();
    DDS_EntityKey_t key = participant_key_of(endpoint.get_entity_key());
    DomainParticipantInfo *participant = monitor->participants.find(key);
    if (participant == nullptr) {
        participant = new DomainParticipantInfo(&key, endpoint.is_alive());
        monitor->participants.insert(participant);
    }
    return participant;
}

// The check buttons defer their work to an idle callback, which takes the monitor's lock as
// every entry point of the UI does. The button is kept alive until the callback has run.
template <void (EntityTree::*Apply)(bool)>
gboolean apply_toggle(gpointer data) {
    GtkToggleButton *button = GTK_TOGGLE_BUTTON(data);
    auto *tree = static_cast<EntityTree *>(g_object_get_data(G_OBJECT(button), TREE_OF_BUTTON));
    if (tree == nullptr) return G_SOURCE_REMOVE;
    RecordLock lock;
    try {
        (tree->*Apply)(gtk_toggle_button_get_active(button));
    } catch (const std::runtime_error &error) {
        ORRERY_LOG_WRITE(ORRERY_LOG.load(), ORRERY_LOG_WARN, "EntityTree %s", error.what());
    }
    return G_SOURCE_REMOVE;
}

template <void (EntityTree::*Apply)(bool)>
void defer_toggle(GtkToggleButton *button) {
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, apply_toggle<Apply>, g_object_ref(button), g_object_unref);
}

void cb_builtin_toggled(GtkToggleButton *button, void *) { defer_toggle<&EntityTree::set_show_builtin>(button); }
void cb_entity_id_toggled(GtkToggleButton *button, void *) { defer_toggle<&EntityTree::set_show_entity_id>(button); }
void cb_show_total_toggled(GtkToggleButton *button, void *) { defer_toggle<&EntityTree::set_show_total>(button); }
void cb_show_disposed_toggled(GtkToggleButton *button, void *) {
    defer_toggle<&EntityTree::set_show_disposed>(button);
}
void cb_dds_names_toggled(GtkToggleButton *button, void *) { defer_toggle<&EntityTree::set_show_dds_names>(button); }

struct CheckButton {
    const char *id;
    void (*on_toggled)(GtkToggleButton *, void *);
};
const CheckButton CHECK_BUTTONS[] = {
    {"cb_builtin", cb_builtin_toggled},
    {"cb_entity_id", cb_entity_id_toggled},
    {"cb_show_total", cb_show_total_toggled},
    {"cb_show_disposed", cb_show_disposed_toggled},
    {"cb_dds_names", cb_dds_names_toggled},
};

// The columns whose cells are cut short with an ellipsis, and whose tooltip shows the whole text.
const ViewColumn NAME_COLUMNS[] = {
    {"entity_tree_column_entity", COL_ENTITY},
    {"entity_tree_column_type", COL_TYPE},
    {"entity_tree_column_topic", COL_TOPIC},
};

// A tooltip's label for a name: names have no spaces to wrap at, so lines break anywhere, and
// without the hyphen that would read as part of the name.
GtkWidget *wrapped_label(const std::string &text) {
    GtkWidget *label = gtk_label_new(text.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 80);
    PangoAttrList *attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
    gtk_label_set_attributes(GTK_LABEL(label), attributes);
    pango_attr_list_unref(attributes);
    gtk_widget_show(label);
    return label;
}

// A text cell of the model, "" when unset.
std::string cell_text(GtkTreeModel *model, GtkTreeIter *row, EntityColumn column) {
    gchar *text = nullptr;
    gtk_tree_model_get(model, row, column, &text, -1);
    std::string result = text != nullptr ? text : "";
    g_free(text);
    return result;
}

// Rows by type name (collated, as GTK sorts text), and host rows, which have none, by their
// address: hosts keep one order however often a search hides and shows them.
gint by_type_then_host(GtkTreeModel *model, GtkTreeIter *a, GtkTreeIter *b, gpointer) {
    gint order = g_utf8_collate(cell_text(model, a, COL_TYPE).c_str(), cell_text(model, b, COL_TYPE).c_str());
    GtkTreeIter parent;
    if (order != 0 || gtk_tree_model_iter_parent(model, &parent, a)) return order;
    return g_utf8_collate(cell_text(model, a, COL_ENTITY).c_str(), cell_text(model, b, COL_ENTITY).c_str());
}

}  // namespace

EntityTree::EntityTree(GtkBuilder *builder, const TopicVerdicts &verdicts) : verdicts(verdicts) {
    tree_view = GTK_TREE_VIEW(gtk_builder_get_object(builder, "entity_tree"));
    if (tree_view == nullptr) throw std::runtime_error("Cannot get entity tree");

    GtkTreeModel *sort = gtk_tree_view_get_model(tree_view);
    if (!GTK_IS_TREE_MODEL_SORT(sort)) throw std::runtime_error("Cannot get entity tree model sort");
    sort_model = GTK_TREE_MODEL_SORT(sort);
    gtk_tree_sortable_set_sort_func(GTK_TREE_SORTABLE(sort), COL_TYPE, by_type_then_host, nullptr, nullptr);
    gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(sort), COL_TYPE, GTK_SORT_ASCENDING);

    GtkTreeModel *filter_model = gtk_tree_model_sort_get_model(sort_model);
    if (!GTK_IS_TREE_MODEL_FILTER(filter_model)) throw std::runtime_error("Cannot get entity tree model filter");
    gtk_tree_model_filter_set_visible_column(GTK_TREE_MODEL_FILTER(filter_model), COL_VISIBLE);

    GtkTreeModel *store = gtk_tree_model_filter_get_model(GTK_TREE_MODEL_FILTER(filter_model));
    if (!GTK_IS_TREE_STORE(store)) throw std::runtime_error("Cannot get entity tree model");

    column_entity_id = GTK_TREE_VIEW_COLUMN(gtk_builder_get_object(builder, "entity_tree_column_entity_id"));
    if (column_entity_id == nullptr) throw std::runtime_error("Cannot get EntityId column object");
    tree_store = GTK_TREE_STORE(store);
    counter_cells = std::make_unique<CounterCells>(builder, tree_view);

    for (size_t i = 0; i < G_N_ELEMENTS(CHECK_BUTTONS); ++i) {
        check_buttons[i] = GTK_TOGGLE_BUTTON(gtk_builder_get_object(builder, CHECK_BUTTONS[i].id));
        if (check_buttons[i] == nullptr) throw std::runtime_error("Cannot get check button object");
    }
    for (size_t i = 0; i < G_N_ELEMENTS(NAME_COLUMNS); ++i) {
        name_columns[i] = GTK_TREE_VIEW_COLUMN(gtk_builder_get_object(builder, NAME_COLUMNS[i].id));
        if (name_columns[i] == nullptr) throw std::runtime_error("Cannot get name column object");
    }
    for (size_t i = 0; i < G_N_ELEMENTS(CHECK_BUTTONS); ++i) {
        g_object_set_data(G_OBJECT(check_buttons[i]), TREE_OF_BUTTON, this);
        g_signal_connect(check_buttons[i], "toggled", G_CALLBACK(CHECK_BUTTONS[i].on_toggled), this);
    }
    g_signal_connect(tree_view, "row-collapsed", G_CALLBACK(on_row_collapsed), this);
    g_signal_connect(tree_view, "row-expanded", G_CALLBACK(on_row_expanded), this);
    gtk_widget_set_has_tooltip(GTK_WIDGET(tree_view), TRUE);
    g_signal_connect(tree_view, "query-tooltip", G_CALLBACK(on_query_tooltip), this);
}

EntityTree::~EntityTree() {
    g_signal_handlers_disconnect_by_data(tree_view, this);
    for (GtkToggleButton *button : check_buttons) {
        g_signal_handlers_disconnect_by_data(button, this);
        g_object_set_data(G_OBJECT(button), TREE_OF_BUTTON, nullptr);
    }
}

void EntityTree::set_on_cursor_changed(void (*handler)(GtkTreeView *, void *), void *data) {
    g_signal_connect(tree_view, "cursor-changed", G_CALLBACK(handler), data);
}

// --- Participants -------------------------------------------------------------------------

void EntityTree::update(DomainParticipantInfo *participant) {
    std::string host = host_text_of(*participant);
    // Held back until the host address is known: rows never move, so a row under an empty
    // host could not be found again.
    if (host.empty()) return;
    forget_unviewed_sorted_rows();
    GtkTreeIter host_row = find_or_append_host_row(host);
    if (!participant->in_tree) {
        insert_participant_row(participant, &host_row);
        return;
    }
    GtkTreeIter row = row_of(participant, CANNOT_FIND_PARTICIPANT_ROW);
    refresh_participant_row(&row, *participant);
}

void EntityTree::update_stat(DomainParticipantInfo *participant) {
    if (!participant->in_tree) return;
    participant_row_of(*participant);  // for its errors, as in update
    counter_cells->changed(*participant);
}

void EntityTree::insert_participant_row(DomainParticipantInfo *participant, GtkTreeIter *host_row) {
    std::string key_text = key_text_of(*participant);
    GtkTreeIter row;
    gtk_tree_store_insert_with_values(tree_store, &row, host_row, -1, COL_ENTITY_ID, key_text.c_str(), COL_ENTITY,
                                      display_name_of(*participant).c_str(),
                                      COL_VISIBLE, participant_passes(*participant, false), COL_INFO_PTR, participant,
                                      COL_FOREGROUND, foreground_of(*participant), -1);
    record_rows[participant] = row;
    participant->in_tree = true;
    update_host_visible(host_row);
    ORRERY_LOG_WRITE(ORRERY_LOG.load(), ORRERY_LOG_DEBUG, "EntityTree Insert Participant(%s)", key_text.c_str());
    open_down_to(&row);
    update_node_rows(*participant, &row);
    insert_waiting_endpoints(*participant, &row);
}

void EntityTree::refresh_participant_row(GtkTreeIter *row, const DomainParticipantInfo &participant) {
    set_text_cell(tree_store, row, COL_ENTITY, display_name_of(participant));
    update_node_rows(participant, row);
    if (search.active()) update_endpoints_visible(row);
    update_participant_visible(row);
    set_text_cell(tree_store, row, COL_FOREGROUND, foreground_of(participant));
    open_down_to(row);
}

// Writers and readers registered before their participant had a row (their own update failed,
// or has not run yet) get their rows now, so that none stays out of the tree for good.
void EntityTree::insert_waiting_endpoints(const DomainParticipantInfo &participant, GtkTreeIter *participant_row) {
    orrery_monitor *monitor = orrery_monitor_get_instance();
    if (monitor == nullptr) return;
    WaitingEndpoints::Group group = waiting_endpoints.take(*monitor, *participant.get_entity_key());
    for (DataWriterInfo *writer : group.writers) insert_and_refresh_endpoint_row(writer, participant, participant_row);
    for (DataReaderInfo *reader : group.readers) insert_and_refresh_endpoint_row(reader, participant, participant_row);
}

// A row made late or moved, for an endpoint whose own events came too early or whose node
// changed, shows the endpoint's whole current state at once: no later event may come to refresh
// it.
template <typename Endpoint>
void EntityTree::insert_and_refresh_endpoint_row(Endpoint *endpoint, const DomainParticipantInfo &participant,
                                                 GtkTreeIter *participant_row) {
    GtkTreeIter parent_row = parent_row_of(*endpoint, participant, participant_row);
    insert_endpoint_row(endpoint, &parent_row);
    GtkTreeIter row = record_rows[endpoint];
    refresh_endpoint_row(&row, &parent_row, *endpoint);
}

// --- ROS 2 nodes ----------------------------------------------------------------------------
//
// A participant with ROS 2 nodes shows them as rows between it and its writers and readers; the
// writers and readers no node lists stay under the participant. A node row has no record: its
// EntityId is its participant's key text, a space and its name. A node that left the
// participant's list is shown as a disposed entity is, until the retention sweep forgets it.

namespace {

// The participant's node of that name (as its list has it), or null.
const RosNodeEntry *node_of(const DomainParticipantInfo &participant, const std::string &name) {
    for (const RosNodeEntry &node : participant.ros_nodes)
        if (node.name == name) return &node;
    return nullptr;
}

const char *node_foreground(const DomainParticipantInfo &participant, const RosNodeEntry *node) {
    return node != nullptr && node->alive ? foreground_of(participant) : "gray";
}

}  // namespace

// The row an endpoint's row goes under: its node's row, or its participant's.
template <typename Endpoint>
GtkTreeIter EntityTree::parent_row_of(const Endpoint &endpoint, const DomainParticipantInfo &participant,
                                      GtkTreeIter *participant_row) {
    if (endpoint.ros_node.empty()) return *participant_row;
    return find_or_append_node_row(participant, participant_row, endpoint.ros_node);
}

GtkTreeIter EntityTree::find_or_append_node_row(const DomainParticipantInfo &participant,
                                                GtkTreeIter *participant_row, const std::string &name) {
    std::map<std::string, GtkTreeIter> &rows = node_rows[&participant];
    auto found = rows.find(name);
    if (found != rows.end()) return found->second;
    const std::string shown_name = node_name_text(name);
    const std::string node_id = key_text_of(participant) + " " + shown_name;
    GtkTreeIter row;
    gtk_tree_store_insert_with_values(tree_store, &row, participant_row, -1, COL_ENTITY_ID, node_id.c_str(),
                                      COL_ENTITY, shown_name.c_str(), COL_VISIBLE, FALSE, COL_FOREGROUND,
                                      node_foreground(participant, node_of(participant, name)), -1);
    rows.emplace(name, row);
    set_flag_cell(tree_store, &row, COL_VISIBLE, node_row_passes(&row));
    update_participant_visible(participant_row);
    open_down_to(&row);
    return row;
}

// The participant's node rows follow its nodes: a node forgotten takes its row along, and the
// writers and readers still under it move to where their records now say they belong.
void EntityTree::update_node_rows(const DomainParticipantInfo &participant, GtkTreeIter *participant_row) {
    auto rows = node_rows.find(&participant);
    if (rows != node_rows.end()) {
        for (auto row = rows->second.begin(); row != rows->second.end();) {
            if (const RosNodeEntry *node = node_of(participant, row->first)) {
                set_text_cell(tree_store, &row->second, COL_FOREGROUND, node_foreground(participant, node));
                set_flag_cell(tree_store, &row->second, COL_VISIBLE, node_row_passes(&row->second));
                ++row;
                continue;
            }
            GtkTreeIter node_row = row->second;
            row = rows->second.erase(row);
            move_endpoint_rows_out(&node_row, participant, participant_row);
            remove_row(nullptr, &node_row);
        }
    }
    for (const RosNodeEntry &node : participant.ros_nodes) find_or_append_node_row(participant, participant_row, node.name);
    update_participant_visible(participant_row);
}

void EntityTree::move_endpoint_rows_out(GtkTreeIter *node_row, const DomainParticipantInfo &participant,
                                        GtkTreeIter *participant_row) {
    std::vector<RowRecord> children;
    GtkTreeModel *model = GTK_TREE_MODEL(tree_store);
    GtkTreeIter child;
    for (bool valid = gtk_tree_model_iter_children(model, &child, node_row); valid;
         valid = gtk_tree_model_iter_next(model, &child))
        children.push_back(record_of_row(model, &child));
    for (const RowRecord &moved : children) {
        if (moved.kind == RecordKind::writer)
            move_endpoint_row(static_cast<DataWriterInfo *>(moved.record), participant, participant_row);
        else if (moved.kind == RecordKind::reader)
            move_endpoint_row(static_cast<DataReaderInfo *>(moved.record), participant, participant_row);
    }
}

template <typename Endpoint>
void EntityTree::move_endpoint_row(Endpoint *endpoint, const DomainParticipantInfo &participant,
                                   GtkTreeIter *participant_row) {
    GtkTreeIter row = row_of(endpoint, missing_row_message(*endpoint));
    remove_row(endpoint, &row);
    endpoint->in_tree = false;
    insert_and_refresh_endpoint_row(endpoint, participant, participant_row);
}

bool EntityTree::is_node_row(GtkTreeIter *row) const {
    void *record = nullptr;
    gtk_tree_model_get(GTK_TREE_MODEL(tree_store), row, COL_INFO_PTR, &record, -1);
    return record == nullptr && gtk_tree_store_iter_depth(tree_store, row) == 2;
}

// The participant row above a writer's, reader's or node's row.
GtkTreeIter EntityTree::participant_row_above(GtkTreeIter *row) const {
    GtkTreeIter current = *row, parent;
    while (gtk_tree_store_iter_depth(tree_store, &current) > 1 &&
           gtk_tree_model_iter_parent(GTK_TREE_MODEL(tree_store), &parent, &current))
        current = parent;
    return current;
}

// --- Writers and readers ------------------------------------------------------------------

void EntityTree::update(DataWriterInfo *writer) { update_endpoint(writer); }
void EntityTree::update(DataReaderInfo *reader) { update_endpoint(reader); }
void EntityTree::update_stat(DataWriterInfo *writer) { update_endpoint_stat(writer); }
void EntityTree::update_stat(DataReaderInfo *reader) { update_endpoint_stat(reader); }

// An endpoint whose node changed moves under its new node's row (or its participant's).
template <typename Endpoint>
void EntityTree::update_endpoint(Endpoint *endpoint) {
    DomainParticipantInfo *participant = find_or_create_participant_record(*endpoint);
    GtkTreeIter participant_row = participant_row_of(*participant);
    forget_unviewed_sorted_rows();
    GtkTreeIter parent_row = parent_row_of(*endpoint, *participant, &participant_row);
    if (!endpoint->in_tree) {
        insert_endpoint_row(endpoint, &parent_row);
        return;
    }
    GtkTreeIter row = row_of(endpoint, missing_row_message(*endpoint)), current_parent;
    gtk_tree_model_iter_parent(GTK_TREE_MODEL(tree_store), &current_parent, &row);
    if (!same_row(current_parent, parent_row)) {
        move_endpoint_row(endpoint, *participant, &participant_row);
        return;
    }
    refresh_endpoint_row(&row, &parent_row, *endpoint);
}

template <typename Endpoint>
void EntityTree::update_endpoint_stat(Endpoint *endpoint) {
    if (!endpoint->in_tree) return;
    participant_row_of(*find_participant_record(*endpoint));  // for its errors, as in update
    row_of(endpoint, missing_row_message(*endpoint));
    counter_cells->changed(*endpoint);
}

// Rows are kept by the record's own address, which is its EntityInfo's: the only base, at its
// start.
void EntityTree::update_verdict(const EntityInfo *endpoint) {
    auto found = record_rows.find(endpoint);
    if (found == record_rows.end()) return;
    GtkTreeIter row = found->second, parent_row;
    if (!gtk_tree_model_iter_parent(GTK_TREE_MODEL(tree_store), &parent_row, &row)) return;
    forget_unviewed_sorted_rows();
    RowRecord row_record = record_of_row(GTK_TREE_MODEL(tree_store), &row);
    if (row_record.kind == RecordKind::writer)
        refresh_endpoint_row(&row, &parent_row, *static_cast<DataWriterInfo *>(row_record.record));
    else if (row_record.kind == RecordKind::reader)
        refresh_endpoint_row(&row, &parent_row, *static_cast<DataReaderInfo *>(row_record.record));
}

// The new row has no status and no background yet: validation reports a faulty writer or reader
// again right after its insertion, and that update writes them.
template <typename Endpoint>
void EntityTree::insert_endpoint_row(Endpoint *endpoint, GtkTreeIter *parent_row) {
    std::string key_text = key_text_of(*endpoint);
    GtkTreeIter row;
    gtk_tree_store_insert_with_values(
        tree_store, &row, parent_row, -1, COL_ENTITY_ID, key_text.c_str(), COL_ENTITY, label_of(*endpoint),
        COL_TYPE, shown_type_name(endpoint->type_name, filter.dds_names).c_str(), COL_TOPIC,
        shown_topic_name(endpoint->topic_name, filter.dds_names).c_str(), COL_VISIBLE,
        endpoint_passes(*endpoint, parent_row), COL_INFO_PTR, endpoint, COL_FOREGROUND, foreground_of(*endpoint), -1);
    record_rows[endpoint] = row;
    endpoint->in_tree = true;
    update_parent_visible(parent_row);
    open_down_to(parent_row);
    ORRERY_LOG_WRITE(ORRERY_LOG.load(), ORRERY_LOG_DEBUG, "EntityTree Insert %s(%s)", label_of(*endpoint),
                     key_text.c_str());
}

template <typename Endpoint>
void EntityTree::refresh_endpoint_row(GtkTreeIter *row, GtkTreeIter *parent_row, const Endpoint &endpoint) {
    const bool will_not_match = verdicts.will_not_match(&endpoint);
    set_text_cell(tree_store, row, COL_STATUS,
                  status_text(endpoint.incompatible_qos, endpoint.inconsistent_topic, will_not_match));
    set_flag_cell(tree_store, row, COL_VISIBLE, endpoint_passes(endpoint, parent_row));
    update_parent_visible(parent_row);
    set_text_cell(tree_store, row, COL_FOREGROUND, foreground_of(endpoint));
    if (is_faulty(endpoint, verdicts)) mark_faulty(row, parent_row);
    open_down_to(parent_row);
}

// The fault colour is never taken back, even when the warning flags clear. It goes up to the
// participant, through the node when there is one.
void EntityTree::mark_faulty(GtkTreeIter *row, GtkTreeIter *parent_row) {
    GtkTreeIter participant_row = participant_row_above(parent_row);
    set_text_cell(tree_store, &participant_row, COL_BACKGROUND, FAULT_BACKGROUND);
    set_text_cell(tree_store, parent_row, COL_BACKGROUND, FAULT_BACKGROUND);
    set_text_cell(tree_store, row, COL_BACKGROUND, FAULT_BACKGROUND);
}

// --- Leaving records ------------------------------------------------------------------------

void EntityTree::remove(DomainParticipantInfo *participant) {
    counter_cells->forget(participant);
    if (!participant->in_tree) return;
    GtkTreeIter row = row_of(participant, CANNOT_FIND_PARTICIPANT_ROW);
    GtkTreeIter host_row;
    gtk_tree_model_iter_parent(GTK_TREE_MODEL(tree_store), &host_row, &row);
    node_rows.erase(participant);
    remove_row(participant, &row);
    if (gtk_tree_model_iter_has_child(GTK_TREE_MODEL(tree_store), &host_row)) return;
    gchar *host = nullptr;
    gtk_tree_model_get(GTK_TREE_MODEL(tree_store), &host_row, COL_ENTITY, &host, -1);
    host_rows.erase(host != nullptr ? host : "");
    g_free(host);
    remove_row(nullptr, &host_row);
}

void EntityTree::remove(DataWriterInfo *writer) {
    counter_cells->forget(writer);
    if (writer->in_tree) {
        GtkTreeIter row = row_of(writer, missing_row_message(*writer));
        remove_row(writer, &row);
    }
}

void EntityTree::remove(DataReaderInfo *reader) {
    counter_cells->forget(reader);
    if (reader->in_tree) {
        GtkTreeIter row = row_of(reader, missing_row_message(*reader));
        remove_row(reader, &row);
    }
}

// record: the row's record, null for a host row.
void EntityTree::remove_row(const void *record, GtkTreeIter *row) {
    forget_unviewed_sorted_rows();
    std::string row_id = row_id_of(row);
    rows_closed_by_user.erase(row_id);
    if (record != nullptr) record_rows.erase(record);
    gtk_tree_store_remove(tree_store, row);
    ORRERY_LOG_WRITE(ORRERY_LOG.load(), ORRERY_LOG_DEBUG, "EntityTree Remove %s", row_id.c_str());
}

// --- Rows -----------------------------------------------------------------------------------

GtkTreeIter EntityTree::find_or_append_host_row(const std::string &host) {
    auto found = host_rows.find(host);
    if (found != host_rows.end()) return found->second;
    GtkTreeIter row;
    gtk_tree_store_insert_with_values(tree_store, &row, nullptr, -1, COL_ENTITY, host.c_str(), COL_VISIBLE, TRUE, -1);
    host_rows[host] = row;
    return row;
}

GtkTreeIter EntityTree::row_of(const void *record, const std::string &message) const {
    auto found = record_rows.find(record);
    if (found == record_rows.end()) throw std::runtime_error(message);
    return found->second;
}

GtkTreeIter EntityTree::participant_row_of(const DomainParticipantInfo &participant) const {
    if (host_rows.count(host_text_of(participant)) == 0) throw std::runtime_error(CANNOT_FIND_HOST);
    return row_of(&participant, CANNOT_FIND_PARTICIPANT_ROW);
}

// --- Open and closed rows -------------------------------------------------------------------
//
// GTK closes a host or participant row by itself when its last visible child goes (a peer lost,
// the filter hiding it), and forgets the open rows below a row the user closes. Rows are opened
// again whenever they have a visible child, except those the user closed.

// A name of the row that stays while it exists, whatever rows come and go around it: its key
// text, or for a host row (no key) its address.
std::string EntityTree::row_id_of(GtkTreeIter *store_row) const {
    gchar *key_text = nullptr;
    gchar *label = nullptr;
    gtk_tree_model_get(GTK_TREE_MODEL(tree_store), store_row, COL_ENTITY_ID, &key_text, COL_ENTITY, &label, -1);
    std::string row_id = key_text != nullptr ? key_text : std::string("host ") + (label != nullptr ? label : "");
    g_free(key_text);
    g_free(label);
    return row_id;
}

// The row's path in the view's model, or null when the filter hides it.
GtkTreePath *EntityTree::view_path_of(GtkTreeIter *store_row) const {
    GtkTreeModelFilter *filter_model = GTK_TREE_MODEL_FILTER(gtk_tree_model_sort_get_model(sort_model));
    GtkTreeIter filter_row, sorted_row;
    if (!gtk_tree_model_filter_convert_child_iter_to_iter(filter_model, &filter_row, store_row)) return nullptr;
    gtk_tree_model_sort_convert_child_iter_to_iter(sort_model, &sorted_row, &filter_row);
    return gtk_tree_model_get_path(GTK_TREE_MODEL(sort_model), &sorted_row);
}

GtkTreeIter EntityTree::store_row_of(GtkTreeIter *sorted_row) const {
    GtkTreeModelFilter *filter_model = GTK_TREE_MODEL_FILTER(gtk_tree_model_sort_get_model(sort_model));
    GtkTreeIter filter_row, store_row;
    gtk_tree_model_sort_convert_iter_to_child_iter(sort_model, &filter_row, sorted_row);
    gtk_tree_model_filter_convert_iter_to_child_iter(filter_model, &store_row, &filter_row);
    return store_row;
}

// Whether the row is open once this returns: it is opened unless the user closed it, it is
// hidden, or it has no visible child.
bool EntityTree::open_row(GtkTreeIter *store_row) {
    if (rows_closed_by_user.count(row_id_of(store_row)) != 0) return false;
    GtkTreePath *path = view_path_of(store_row);
    if (path == nullptr) return false;
    bool open = gtk_tree_view_row_expanded(tree_view, path) || gtk_tree_view_expand_row(tree_view, path, FALSE);
    gtk_tree_path_free(path);
    return open;
}

// Opens the rows from the top level down to this one, up to the first that stays closed.
void EntityTree::open_down_to(GtkTreeIter *store_row) {
    GtkTreeModel *store = GTK_TREE_MODEL(tree_store);
    std::vector<GtkTreeIter> rows{*store_row};
    GtkTreeIter parent;
    while (gtk_tree_model_iter_parent(store, &parent, &rows.back())) rows.push_back(parent);
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        if (!open_row(&*row)) return;
}

// GTK emits "row-collapsed" only when a row is closed on purpose (the program never does).
void EntityTree::on_row_collapsed(GtkTreeView *, GtkTreeIter *sorted_row, GtkTreePath *, gpointer self) {
    auto *tree = static_cast<EntityTree *>(self);
    GtkTreeIter store_row = tree->store_row_of(sorted_row);
    tree->rows_closed_by_user.insert(tree->row_id_of(&store_row));
}

// A row opened, by the user or by this tree, opens its children too, except those the user closed.
void EntityTree::on_row_expanded(GtkTreeView *, GtkTreeIter *sorted_row, GtkTreePath *, gpointer self) {
    auto *tree = static_cast<EntityTree *>(self);
    GtkTreeIter store_row = tree->store_row_of(sorted_row);
    tree->rows_closed_by_user.erase(tree->row_id_of(&store_row));
    GtkTreeModel *store = GTK_TREE_MODEL(tree->tree_store);
    GtkTreeIter child;
    for (bool valid = gtk_tree_model_iter_children(store, &child, &store_row); valid;
         valid = gtk_tree_model_iter_next(store, &child))
        if (gtk_tree_model_iter_has_child(store, &child)) tree->open_row(&child);
}

// --- Tooltips -------------------------------------------------------------------------------

gboolean EntityTree::on_query_tooltip(GtkWidget *, gint x, gint y, gboolean keyboard, GtkTooltip *tooltip,
                                      gpointer self) {
    auto *tree = static_cast<EntityTree *>(self);
    GtkTreeModel *model = nullptr;
    GtkTreePath *path = nullptr;
    GtkTreeIter row;
    if (!gtk_tree_view_get_tooltip_context(tree->tree_view, &x, &y, keyboard, &model, &path, &row)) return FALSE;
    GtkTreeViewColumn *column = nullptr;
    if (keyboard)
        gtk_tree_view_get_cursor(tree->tree_view, nullptr, &column);
    else
        gtk_tree_view_get_path_at_pos(tree->tree_view, x, y, nullptr, &column, nullptr, nullptr);
    std::string text = tree->tooltip_text_of(model, &row, column);
    if (!text.empty()) {
        gtk_tree_view_set_tooltip_cell(tree->tree_view, tooltip, path, column, nullptr);
        gtk_tooltip_set_custom(tooltip, wrapped_label(text));
    }
    gtk_tree_path_free(path);
    return !text.empty();
}

// The whole text of a name cell of the view's model: the Entity cell's text; a writer's or
// reader's topic or type name in full, with its ROS 2 or DDS name beside the one shown. Empty for
// any other column.
std::string EntityTree::tooltip_text_of(GtkTreeModel *model, GtkTreeIter *row, GtkTreeViewColumn *column) const {
    for (size_t i = 0; i < G_N_ELEMENTS(NAME_COLUMNS); ++i) {
        if (column != name_columns[i]) continue;
        const EntityColumn name_column = NAME_COLUMNS[i].column;
        RowRecord row_record = record_of_row(model, row);
        if (name_column == COL_ENTITY || row_record.kind == RecordKind::participant) return cell_text(model, row, name_column);
        RecordLock lock;
        if (row_record.kind == RecordKind::writer)
            return name_tooltip(*static_cast<const DataWriterInfo *>(row_record.record), name_column);
        return name_tooltip(*static_cast<const DataReaderInfo *>(row_record.record), name_column);
    }
    return "";
}

template <typename Endpoint>
std::string EntityTree::name_tooltip(const Endpoint &endpoint, EntityColumn column) const {
    return column == COL_TOPIC ? topic_tooltip_text(endpoint.topic_name, filter.dds_names)
                               : type_tooltip_text(endpoint.type_name, filter.dds_names);
}

// --- The whole tree -------------------------------------------------------------------------

// One walk of the store: each writer and reader row, then its participant row, then its host row.
void EntityTree::update_visible() {
    forget_unviewed_sorted_rows();
    GtkTreeModel *model = GTK_TREE_MODEL(tree_store);
    GtkTreeIter host_row;
    for (bool has_host = gtk_tree_model_get_iter_first(model, &host_row); has_host;
         has_host = gtk_tree_model_iter_next(model, &host_row)) {
        GtkTreeIter participant_row;
        for (bool has_participant = gtk_tree_model_iter_children(model, &participant_row, &host_row); has_participant;
             has_participant = gtk_tree_model_iter_next(model, &participant_row)) {
            update_endpoints_visible(&participant_row);
            set_flag_cell(tree_store, &participant_row, COL_VISIBLE, participant_row_passes(&participant_row));
            open_down_to(&participant_row);
        }
        set_flag_cell(tree_store, &host_row, COL_VISIBLE, host_row_passes(&host_row));
    }
}

// --- Visibility -----------------------------------------------------------------------------
//
// A row passes the check buttons' rules and the search entry: a writer or reader by its topic or
// type (its DDS or ROS 2 name), key, node or its participant's name; a node by its name, or while
// it holds a shown row; a participant by its name or key, or while it holds a shown row; a host
// while it holds a shown row (always, without a search).

// The participant's and the node's names are read from their rows, as the rows show them.
template <typename Endpoint>
bool EntityTree::endpoint_passes(const Endpoint &endpoint, GtkTreeIter *parent_row) const {
    if (!is_visible(endpoint, filter)) return false;
    if (!search.active()) return true;
    std::string topic = name_text(endpoint.topic_name), type = name_text(endpoint.type_name);
    std::string ros_topic = shown_topic_name(endpoint.topic_name, false);
    std::string ros_type = shown_type_name(endpoint.type_name, false);
    GtkTreeIter participant_row = participant_row_above(parent_row);
    std::string key = key_text_of(endpoint), participant_name = text_cell(&participant_row, COL_ENTITY);
    std::string node_name = is_node_row(parent_row) ? text_cell(parent_row, COL_ENTITY) : "";
    return search.matches({&topic, &type, &ros_topic, &ros_type, &participant_name, &node_name, &key});
}

// A node is shown while its participant is, and while it is in the participant's list (or
// disposed entities are shown, or it holds a shown row); during a search, when its name matches
// or it holds a shown row.
bool EntityTree::node_row_passes(GtkTreeIter *node_row) const {
    GtkTreeIter participant_row = participant_row_above(node_row);
    DomainParticipantInfo *participant = nullptr;
    gtk_tree_model_get(GTK_TREE_MODEL(tree_store), &participant_row, COL_INFO_PTR, &participant, -1);
    if (participant == nullptr || !is_visible(*participant, filter)) return false;
    if (holds_shown_row(node_row)) return true;
    std::string name = text_cell(node_row, COL_ENTITY);
    const RosNodeEntry *node = node_shown_as(*participant, name);
    if ((node == nullptr || !node->alive) && !filter.show_disposed) return false;
    return !search.active() || search.matches({&name});
}

bool EntityTree::participant_passes(const DomainParticipantInfo &participant, bool holds_shown_row) const {
    if (!is_visible(participant, filter)) return false;
    if (!search.active() || holds_shown_row) return true;
    std::string name = display_name_of(participant), key = key_text_of(participant);
    return search.matches({&name, &key});
}

bool EntityTree::participant_row_passes(GtkTreeIter *participant_row) const {
    DomainParticipantInfo *participant = nullptr;
    gtk_tree_model_get(GTK_TREE_MODEL(tree_store), participant_row, COL_INFO_PTR, &participant, -1);
    return participant_passes(*participant, search.active() && holds_shown_row(participant_row));
}

bool EntityTree::host_row_passes(GtkTreeIter *host_row) const {
    return !search.active() || holds_shown_row(host_row);
}

bool EntityTree::holds_shown_row(GtkTreeIter *row) const {
    GtkTreeModel *model = GTK_TREE_MODEL(tree_store);
    GtkTreeIter child;
    for (bool valid = gtk_tree_model_iter_children(model, &child, row); valid;
         valid = gtk_tree_model_iter_next(model, &child)) {
        gboolean visible = FALSE;
        gtk_tree_model_get(model, &child, COL_VISIBLE, &visible, -1);
        if (visible) return true;
    }
    return false;
}

// The writer and reader rows under the participant or node row, and the node rows with theirs.
void EntityTree::update_endpoints_visible(GtkTreeIter *parent_row) {
    GtkTreeModel *model = GTK_TREE_MODEL(tree_store);
    GtkTreeIter row;
    for (bool valid = gtk_tree_model_iter_children(model, &row, parent_row); valid;
         valid = gtk_tree_model_iter_next(model, &row)) {
        if (is_node_row(&row)) {
            update_endpoints_visible(&row);
            set_flag_cell(tree_store, &row, COL_VISIBLE, node_row_passes(&row));
            continue;
        }
        RowRecord row_record = record_of_row(model, &row);
        bool visible = false;
        if (row_record.kind == RecordKind::writer)
            visible = endpoint_passes(*static_cast<DataWriterInfo *>(row_record.record), parent_row);
        else if (row_record.kind == RecordKind::reader)
            visible = endpoint_passes(*static_cast<DataReaderInfo *>(row_record.record), parent_row);
        set_flag_cell(tree_store, &row, COL_VISIBLE, visible);
    }
}

// After a change under a writer's or reader's parent row: the node row when it is one, then
// the participant row and its host row.
void EntityTree::update_parent_visible(GtkTreeIter *parent_row) {
    if (is_node_row(parent_row)) set_flag_cell(tree_store, parent_row, COL_VISIBLE, node_row_passes(parent_row));
    GtkTreeIter participant_row = participant_row_above(parent_row);
    update_participant_visible(&participant_row);
}

// After a change under the participant row: the row itself, then its host row.
void EntityTree::update_participant_visible(GtkTreeIter *participant_row) {
    set_flag_cell(tree_store, participant_row, COL_VISIBLE, participant_row_passes(participant_row));
    GtkTreeIter host_row;
    if (gtk_tree_model_iter_parent(GTK_TREE_MODEL(tree_store), &host_row, participant_row))
        update_host_visible(&host_row);
}

void EntityTree::update_host_visible(GtkTreeIter *host_row) {
    set_flag_cell(tree_store, host_row, COL_VISIBLE, host_row_passes(host_row));
}

std::string EntityTree::text_cell(GtkTreeIter *row, EntityColumn column) const {
    return cell_text(GTK_TREE_MODEL(tree_store), row, column);
}

void EntityTree::update_all_statistics() {
    orrery_monitor *monitor = orrery_monitor_get_instance();
    if (monitor == nullptr) return;
    monitor->participants.walk([this](DomainParticipantInfo *participant) { update_stat(participant); });
    monitor->writers.walk([this](DataWriterInfo *writer) { update_stat(writer); });
    monitor->readers.walk([this](DataReaderInfo *reader) { update_stat(reader); });
}

// A GtkTreeModelSort over a GtkTreeModelFilter loses rows that appear or vanish under a row
// whose sorted children it still caches although no view shows them any more (a row expanded,
// then collapsed): when that row is expanded again, rows are missing. Dropping those caches
// before rows are added or shown or hidden makes the sort model build them again, correctly,
// when they are next asked for. Rows the view shows are kept.
void EntityTree::forget_unviewed_sorted_rows() { gtk_tree_model_sort_clear_cache(sort_model); }

// --- Check buttons --------------------------------------------------------------------------

void EntityTree::set_show_builtin(bool show) {
    filter.show_builtin = show;
    update_visible();
    if (on_filter_changed) on_filter_changed(filter);
}

void EntityTree::set_show_entity_id(bool show) { gtk_tree_view_column_set_visible(column_entity_id, show); }

void EntityTree::set_show_total(bool show) {
    counter_cells->set_show_total(show);
    update_all_statistics();
}

void EntityTree::set_show_disposed(bool show) {
    filter.show_disposed = show;
    update_visible();
    if (on_filter_changed) on_filter_changed(filter);
}

// Every writer's and reader's name cells again; the sort model orders the rows by the names they
// show.
void EntityTree::set_show_dds_names(bool show) {
    filter.dds_names = show;
    forget_unviewed_sorted_rows();
    for (auto &record_row : record_rows) {
        GtkTreeIter row = record_row.second;
        RowRecord row_record = record_of_row(GTK_TREE_MODEL(tree_store), &row);
        if (row_record.kind == RecordKind::writer)
            write_name_cells(&row, *static_cast<DataWriterInfo *>(row_record.record));
        else if (row_record.kind == RecordKind::reader)
            write_name_cells(&row, *static_cast<DataReaderInfo *>(row_record.record));
    }
    if (on_filter_changed) on_filter_changed(filter);
}

template <typename Endpoint>
void EntityTree::write_name_cells(GtkTreeIter *row, const Endpoint &endpoint) {
    set_text_cell(tree_store, row, COL_TYPE, shown_type_name(endpoint.type_name, filter.dds_names));
    set_text_cell(tree_store, row, COL_TOPIC, shown_topic_name(endpoint.topic_name, filter.dds_names));
}

void EntityTree::set_search(const char *text) {
    search.set(text);
    update_visible();
}

void EntityTree::set_on_filter_changed(std::function<void(const EntityFilter &)> handler) {
    on_filter_changed = std::move(handler);
}

// --- Row areas ------------------------------------------------------------------------------

void EntityTree::log_row_areas() const {
    int origin_x = 0, origin_y = 0;
    gdk_window_get_origin(gtk_tree_view_get_bin_window(tree_view), &origin_x, &origin_y);
    GdkRectangle in_sight{};
    gtk_tree_view_get_visible_rect(tree_view, &in_sight);
    int sight_x = 0, sight_y = 0;
    gtk_tree_view_convert_tree_to_bin_window_coords(tree_view, in_sight.x, in_sight.y, &sight_x, &sight_y);
    for (const auto &record_row : record_rows) {
        GtkTreeIter row = record_row.second, participant_row;
        GtkTreePath *path = view_path_of(&row);
        if (path == nullptr) continue;
        GdkRectangle area{};
        gtk_tree_view_get_cell_area(tree_view, path, name_columns[0], &area);
        gtk_tree_path_free(path);
        RecordKind kind = record_of_row(GTK_TREE_MODEL(tree_store), &row).kind;
        if (area.height == 0 || kind == RecordKind::participant) continue;
        participant_row = participant_row_above(&row);
        gchar *participant = nullptr, *entity = nullptr, *topic = nullptr, *status = nullptr, *key = nullptr;
        gtk_tree_model_get(GTK_TREE_MODEL(tree_store), &participant_row, COL_ENTITY, &participant, -1);
        gtk_tree_model_get(GTK_TREE_MODEL(tree_store), &row, COL_ENTITY, &entity, COL_TOPIC, &topic, COL_STATUS,
                           &status, COL_ENTITY_ID, &key, -1);
        ORRERY_LOG_WRITE(ORRERY_LOG.load(), ORRERY_LOG_INFO,
                         "EntityTree Row area x=%d y=%d width=%d height=%d: %s | %s | %s | %s | %s",
                         origin_x + area.x, origin_y + area.y, area.width, area.height, participant, entity,
                         topic != nullptr ? topic : "", status != nullptr ? status : "", key);
        for (gchar *text : {participant, entity, topic, status, key}) g_free(text);
    }
    ORRERY_LOG_WRITE(ORRERY_LOG.load(), ORRERY_LOG_INFO, "EntityTree Rows in sight x=%d y=%d width=%d height=%d",
                     origin_x + sight_x, origin_y + sight_y, in_sight.width, in_sight.height);
}
