#include "topic_tree.h"

#include <stdexcept>
#include <type_traits>

#include "orrery_monitor.h"
#include "record_texts.h"
#include "tree_rows.h"

namespace {

bool is_writer(const DataWriterInfo &) { return true; }
bool is_writer(const DataReaderInfo &) { return false; }

std::string count_text(size_t count, const char *one, const char *many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "2 writers, 3 readers, 4 of 6 pairs match" (no pairs part without a pair); empty before the
// topic's first analysis.
std::string counts_text(const TopicSummary *summary) {
    if (summary == nullptr) return "";
    std::string text = count_text(summary->writers, "writer", "writers") + ", " +
                       count_text(summary->readers, "reader", "readers");
    if (summary->pairs == 0) return text;
    return text + ", " + std::to_string(summary->matched_pairs) + " of " +
           count_text(summary->pairs, "pair matches", "pairs match");
}

const DomainParticipantInfo *participant_of(const EntityInfo &endpoint) {
    orrery_monitor *monitor = orrery_monitor_get_instance();
    return monitor != nullptr ? monitor->participants.find(participant_key_of(endpoint.get_entity_key())) : nullptr;
}

// Writers before readers, each in key order.
std::string endpoint_order(bool writer, const std::string &key) { return (writer ? "0 " : "1 ") + key; }

// The position among its siblings that puts a new row before sibling; -1 (last) for no sibling.
int position_before(GtkTreeStore *store, const GtkTreeIter *sibling) {
    if (sibling == nullptr) return -1;
    GtkTreeIter row = *sibling;
    GtkTreePath *path = gtk_tree_model_get_path(GTK_TREE_MODEL(store), &row);
    int position = gtk_tree_path_get_indices(path)[gtk_tree_path_get_depth(path) - 1];
    gtk_tree_path_free(path);
    return position;
}

// The row of the first entry after key (in the map's order) whose row is in the store; null when
// none is: a new row goes before it, or last. The map holds entries, or pointers to them.
template <typename Entries>
const GtkTreeIter *next_row_in_store(const Entries &entries, const std::string &key) {
    for (auto next = entries.upper_bound(key); next != entries.end(); ++next) {
        const auto &entry = [&]() -> const auto & {
            if constexpr (std::is_pointer_v<typename Entries::mapped_type>)
                return *next->second;
            else
                return next->second;
        }();
        if (entry.in_store) return &entry.row;
    }
    return nullptr;
}

// Opening a topic opens its type rows too: a topic has one type as a rule, and its writers and
// readers are what the user opened it for.
void open_types(GtkTreeView *view, GtkTreeIter *, GtkTreePath *path, gpointer) {
    if (gtk_tree_path_get_depth(path) != 1) return;
    GtkTreeModel *model = gtk_tree_view_get_model(view);
    GtkTreePath *type = gtk_tree_path_copy(path);
    gtk_tree_path_down(type);
    GtkTreeIter row;
    for (; gtk_tree_model_get_iter(model, &row, type); gtk_tree_path_next(type))
        gtk_tree_view_expand_row(view, type, FALSE);
    gtk_tree_path_free(type);
}

}  // namespace

TopicTree::TopicTree(GtkBuilder *builder, const TopicVerdicts &verdicts) : verdicts(verdicts) {
    tree_view = GTK_TREE_VIEW(gtk_builder_get_object(builder, "topic_tree"));
    if (tree_view == nullptr) throw std::runtime_error("Cannot get topic tree");
    GtkTreeModel *store = gtk_tree_view_get_model(tree_view);
    if (!GTK_IS_TREE_STORE(store)) throw std::runtime_error("Cannot get topic tree model");
    tree_store = GTK_TREE_STORE(store);
    g_signal_connect(tree_view, "row-expanded", G_CALLBACK(open_types), this);
}

TopicTree::~TopicTree() { g_signal_handlers_disconnect_by_data(tree_view, this); }

void TopicTree::set_on_cursor_changed(void (*handler)(GtkTreeView *, void *), void *data) {
    g_signal_connect(tree_view, "cursor-changed", G_CALLBACK(handler), data);
}

// --- Writers and readers --------------------------------------------------------------------

void TopicTree::update(DataWriterInfo *writer) { update_endpoint(writer); }
void TopicTree::update(DataReaderInfo *reader) { update_endpoint(reader); }

template <typename Endpoint>
void TopicTree::update_endpoint(Endpoint *endpoint) {
    auto found = endpoint_entries.find(endpoint);
    if (found != endpoint_entries.end() &&
        (found->second.topic_name != endpoint->topic_name || found->second.type != name_text(endpoint->type_name))) {
        forget_endpoint(endpoint, found->second);
        found = endpoint_entries.end();
    }
    EndpointEntry &entry = found != endpoint_entries.end() ? found->second : add_endpoint(*endpoint);
    refresh_endpoint(*endpoint, entry);
}

// A topic entry made again (its endpoints had all left) shows the counts of the last analysis
// until the next.
template <typename Endpoint>
TopicTree::EndpointEntry &TopicTree::add_endpoint(const Endpoint &endpoint) {
    EndpointEntry &entry = endpoint_entries[&endpoint];
    entry.record = &endpoint;
    entry.writer = is_writer(endpoint);
    entry.topic_name = endpoint.topic_name;
    entry.topic = name_text(endpoint.topic_name);
    entry.type = name_text(endpoint.type_name);
    entry.key = key_text_of(endpoint);
    entry.order = endpoint_order(entry.writer, entry.key);
    auto topic = topic_entries.find(entry.topic_name);
    if (topic == topic_entries.end()) {
        topic = topic_entries.emplace(entry.topic_name, TopicEntry{}).first;
        topic->second.name = entry.topic;
        topic->second.counts = counts_text(verdicts.summary(entry.topic_name));
    }
    entry.topic_entry = &topic->second;
    entry.type_entry = &topic->second.types[entry.type];
    entry.type_entry->endpoints[entry.order] = &entry;
    endpoints_by_participant[participant_key_of(endpoint.get_entity_key())].insert(&endpoint);
    show_participant(entry, participant_of(endpoint));
    return entry;
}

template <typename Endpoint>
void TopicTree::refresh_endpoint(const Endpoint &endpoint, EndpointEntry &entry) {
    entry.status = status_text(endpoint.incompatible_qos, endpoint.inconsistent_topic,
                               verdicts.will_not_match(&endpoint));
    entry.foreground = foreground_of(endpoint);
    set_cell(entry.in_store, &entry.row, TOPIC_COL_STATUS, entry.status);
    set_cell(entry.in_store, &entry.row, TOPIC_COL_FOREGROUND, entry.foreground);
    if (is_faulty(endpoint, verdicts) && !entry.faulty) {
        entry.faulty = true;
        set_cell(entry.in_store, &entry.row, TOPIC_COL_BACKGROUND, FAULT_BACKGROUND);
    }
    set_shown(entry, passes(entry));
}

void TopicTree::update_verdict(const EntityInfo *endpoint) {
    auto found = endpoint_entries.find(endpoint);
    if (found == endpoint_entries.end()) return;
    if (found->second.writer)
        refresh_endpoint(*static_cast<const DataWriterInfo *>(endpoint), found->second);
    else
        refresh_endpoint(*static_cast<const DataReaderInfo *>(endpoint), found->second);
}

void TopicTree::remove(const DataWriterInfo &writer) { remove_endpoint(writer); }
void TopicTree::remove(const DataReaderInfo &reader) { remove_endpoint(reader); }

void TopicTree::remove_endpoint(const EntityInfo &endpoint) {
    auto found = endpoint_entries.find(&endpoint);
    if (found != endpoint_entries.end()) forget_endpoint(&endpoint, found->second);
}

// The row goes, then its type and topic entries when nothing is left under them.
void TopicTree::forget_endpoint(const EntityInfo *endpoint, EndpointEntry &entry) {
    set_shown(entry, false);
    TopicEntry &topic = *entry.topic_entry;
    TypeEntry &type = *entry.type_entry;
    std::string topic_name = entry.topic_name, type_name = entry.type;
    type.endpoints.erase(entry.order);
    auto participant = endpoints_by_participant.find(participant_key_of(endpoint->get_entity_key()));
    if (participant != endpoints_by_participant.end()) participant->second.erase(endpoint);
    endpoint_entries.erase(endpoint);
    if (!type.endpoints.empty()) return;
    topic.types.erase(type_name);
    if (topic.types.empty()) topic_entries.erase(topic_name);
}

// --- Participants ---------------------------------------------------------------------------

void TopicTree::update(const DomainParticipantInfo &participant) {
    auto found = endpoints_by_participant.find(*participant.get_entity_key());
    if (found == endpoints_by_participant.end()) return;
    for (const EntityInfo *endpoint : found->second) {
        EndpointEntry &entry = endpoint_entries.at(endpoint);
        show_participant(entry, &participant);
        set_shown(entry, passes(entry));
    }
}

// Its writers and readers have left before it.
void TopicTree::remove(const DomainParticipantInfo &participant) {
    endpoints_by_participant.erase(*participant.get_entity_key());
}

// An endpoint seen before its participant shows no name or host until the participant's own
// update comes.
void TopicTree::show_participant(EndpointEntry &entry, const DomainParticipantInfo *participant) {
    entry.participant = participant != nullptr ? display_name_of(*participant) : "";
    entry.host = participant != nullptr ? host_text_of(*participant) : "";
    set_cell(entry.in_store, &entry.row, TOPIC_COL_PARTICIPANT, entry.participant);
    set_cell(entry.in_store, &entry.row, TOPIC_COL_HOST, entry.host);
}

// --- Counts -----------------------------------------------------------------------------------

void TopicTree::refresh_counts(const std::string &topic_name) {
    auto found = topic_entries.find(topic_name);
    if (found == topic_entries.end()) return;
    found->second.counts = counts_text(verdicts.summary(topic_name));
    set_cell(found->second.in_store, &found->second.row, TOPIC_COL_COUNTS, found->second.counts);
}

void TopicTree::set_cell(bool in_store, GtkTreeIter *row, TopicColumn column, const std::string &text) {
    if (in_store) set_text_cell(tree_store, row, column, text);
}

// --- Shown rows -------------------------------------------------------------------------------

// The check buttons' rules and the search: by topic, type, participant name or key.
bool TopicTree::passes(const EndpointEntry &entry) const {
    bool visible = entry.writer ? is_visible(*static_cast<const DataWriterInfo *>(entry.record), filter)
                                : is_visible(*static_cast<const DataReaderInfo *>(entry.record), filter);
    return visible && search.matches({&entry.topic, &entry.type, &entry.participant, &entry.key});
}

void TopicTree::set_shown(EndpointEntry &entry, bool shown) {
    if (entry.shown == shown) return;
    entry.shown = shown;
    if (shown)
        insert_rows(entry, true);
    else
        remove_rows(entry);
}

// The endpoint's row, and its type and topic rows when they were not shown yet, each before the
// next shown sibling (in_order), or last (while the store is filled in order).
void TopicTree::insert_rows(EndpointEntry &entry, bool in_order) {
    TopicEntry &topic = *entry.topic_entry;
    TypeEntry &type = *entry.type_entry;
    if (type.shown++ == 0) {
        if (topic.shown++ == 0) {
            const GtkTreeIter *next = in_order ? next_row_in_store(topic_entries, entry.topic_name) : nullptr;
            int position = position_before(tree_store, next);
            gtk_tree_store_insert_with_values(tree_store, &topic.row, nullptr, position, TOPIC_COL_NAME,
                                              topic.name.c_str(), TOPIC_COL_COUNTS, topic.counts.c_str(),
                                              TOPIC_COL_FOREGROUND, "black", -1);
            topic.in_store = true;
        }
        int position = in_order ? position_before(tree_store, next_row_in_store(topic.types, entry.type)) : -1;
        gtk_tree_store_insert_with_values(tree_store, &type.row, &topic.row, position, TOPIC_COL_NAME,
                                          entry.type.c_str(), TOPIC_COL_FOREGROUND, "black", -1);
        type.in_store = true;
    }
    int position = in_order ? position_before(tree_store, next_row_in_store(type.endpoints, entry.order)) : -1;
    gtk_tree_store_insert_with_values(
        tree_store, &entry.row, &type.row, position, TOPIC_COL_NAME, entry.writer ? "DataWriter" : "DataReader",
        TOPIC_COL_ENTITY_ID, entry.key.c_str(), TOPIC_COL_PARTICIPANT, entry.participant.c_str(), TOPIC_COL_HOST,
        entry.host.c_str(), TOPIC_COL_STATUS, entry.status, TOPIC_COL_FOREGROUND, entry.foreground,
        TOPIC_COL_BACKGROUND, entry.faulty ? FAULT_BACKGROUND : nullptr, -1);
    entry.in_store = true;
}

// The endpoint's row, and its type and topic rows when nothing shown is left under them.
void TopicTree::remove_rows(EndpointEntry &entry) {
    TopicEntry &topic = *entry.topic_entry;
    TypeEntry &type = *entry.type_entry;
    gtk_tree_store_remove(tree_store, &entry.row);
    entry.in_store = false;
    if (--type.shown != 0) return;
    gtk_tree_store_remove(tree_store, &type.row);
    type.in_store = false;
    if (--topic.shown != 0) return;
    gtk_tree_store_remove(tree_store, &topic.row);
    topic.in_store = false;
}

// One pass: every entry's shown state, then the store filled again in order, away from the view
// (which would otherwise follow each row). The topic and type rows open before stay open; a
// search opens them all.
void TopicTree::update_visible() {
    std::unordered_set<std::string> open = open_rows();
    g_object_ref(tree_store);
    gtk_tree_view_set_model(tree_view, nullptr);
    gtk_tree_store_clear(tree_store);
    for (auto &topic : topic_entries) {
        topic.second.in_store = false;
        topic.second.shown = 0;
        for (auto &type : topic.second.types) {
            type.second.in_store = false;
            type.second.shown = 0;
            for (auto &endpoint : type.second.endpoints) {
                EndpointEntry &entry = *endpoint.second;
                entry.in_store = false;
                entry.shown = passes(entry);
                if (entry.shown) insert_rows(entry, false);
            }
        }
    }
    gtk_tree_view_set_model(tree_view, GTK_TREE_MODEL(tree_store));
    g_object_unref(tree_store);
    if (search.active())
        gtk_tree_view_expand_all(tree_view);
    else
        open_again(open);
}

// A row by its name, a type row by its topic's and its own: what stays of it once the store is
// filled again.
std::string TopicTree::row_name(GtkTreeIter *row) const {
    GtkTreeModel *model = GTK_TREE_MODEL(tree_store);
    gchar *name = nullptr;
    gtk_tree_model_get(model, row, TOPIC_COL_NAME, &name, -1);
    std::string result = name != nullptr ? name : "";
    g_free(name);
    GtkTreeIter parent;
    if (gtk_tree_model_iter_parent(model, &parent, row)) result = row_name(&parent) + "\n" + result;
    return result;
}

std::unordered_set<std::string> TopicTree::open_rows() const {
    std::pair<const TopicTree *, std::unordered_set<std::string>> found{this, {}};
    gtk_tree_view_map_expanded_rows(
        tree_view,
        [](GtkTreeView *, GtkTreePath *path, gpointer data) {
            auto *found = static_cast<std::pair<const TopicTree *, std::unordered_set<std::string>> *>(data);
            GtkTreeIter row;
            if (gtk_tree_model_get_iter(GTK_TREE_MODEL(found->first->tree_store), &row, path))
                found->second.insert(found->first->row_name(&row));
        },
        &found);
    return found.second;
}

void TopicTree::open_again(const std::unordered_set<std::string> &open) {
    if (open.empty()) return;
    GtkTreeModel *model = GTK_TREE_MODEL(tree_store);
    GtkTreeIter topic;
    for (bool valid = gtk_tree_model_get_iter_first(model, &topic); valid;
         valid = gtk_tree_model_iter_next(model, &topic)) {
        if (!open_again(&topic, open)) continue;
        GtkTreeIter type;
        for (bool child = gtk_tree_model_iter_children(model, &type, &topic); child;
             child = gtk_tree_model_iter_next(model, &type))
            open_again(&type, open);
    }
}

// Opens the row when its name is among open, else closes it (a topic opened opens its types);
// whether it is open.
bool TopicTree::open_again(GtkTreeIter *row, const std::unordered_set<std::string> &open) {
    const bool was_open = open.count(row_name(row)) != 0;
    GtkTreePath *path = gtk_tree_model_get_path(GTK_TREE_MODEL(tree_store), row);
    if (was_open)
        gtk_tree_view_expand_row(tree_view, path, FALSE);
    else
        gtk_tree_view_collapse_row(tree_view, path);
    gtk_tree_path_free(path);
    return was_open;
}

void TopicTree::set_filter(const EntityFilter &new_filter) {
    filter = new_filter;
    update_visible();
}

void TopicTree::set_search(const char *text) {
    search.set(text);
    update_visible();
}
