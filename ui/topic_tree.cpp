#include "topic_tree.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "orrery_monitor.h"
#include "record_texts.h"
#include "shown_names.h"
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
// none is: a new row goes before it, or last.
template <typename Entries>
const GtkTreeIter *next_row_in_store(const Entries &entries, const std::string &key) {
    for (auto next = entries.upper_bound(key); next != entries.end(); ++next)
        if (next->second.in_store) return &next->second.row;
    return nullptr;
}

// The record of a writer or reader as its kind.
template <typename Apply>
auto with_record(const EntityInfo *endpoint, bool writer, Apply apply) {
    return writer ? apply(*static_cast<const DataWriterInfo *>(endpoint))
                  : apply(*static_cast<const DataReaderInfo *>(endpoint));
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
    g_signal_connect(tree_view, "test-expand-row", G_CALLBACK(on_test_expand_row), this);
    g_signal_connect(tree_view, "row-collapsed", G_CALLBACK(on_row_collapsed), this);
}

TopicTree::~TopicTree() { g_signal_handlers_disconnect_by_data(tree_view, this); }

void TopicTree::set_on_cursor_changed(void (*handler)(GtkTreeView *, void *), void *data) {
    g_signal_connect(tree_view, "cursor-changed", G_CALLBACK(handler), data);
}

// --- Writers and readers --------------------------------------------------------------------

struct TopicTree::EndpointTexts {
    std::string topic, type, key, participant, host;
};

void TopicTree::update(DataWriterInfo *writer) { update_endpoint(writer); }
void TopicTree::update(DataReaderInfo *reader) { update_endpoint(reader); }

// An endpoint whose topic or type name changed moves under its new type.
template <typename Endpoint>
void TopicTree::update_endpoint(Endpoint *endpoint) {
    auto found = endpoint_entries.find(endpoint);
    if (found != endpoint_entries.end() &&
        (found->second.topic_name != endpoint->topic_name || found->second.type->name != name_text(endpoint->type_name))) {
        forget_endpoint(endpoint);
        found = endpoint_entries.end();
    }
    EndpointEntry &entry = found != endpoint_entries.end() ? found->second : add_endpoint(*endpoint);
    refresh(endpoint, entry);
}

// A topic entry made again (its endpoints had all left) shows the counts of the last analysis
// until the next.
template <typename Endpoint>
TopicTree::EndpointEntry &TopicTree::add_endpoint(const Endpoint &endpoint) {
    EndpointEntry &entry = endpoint_entries[&endpoint];
    entry.writer = is_writer(endpoint);
    entry.topic_name = endpoint.topic_name;
    auto topic = topic_entries.find(entry.topic_name);
    if (topic == topic_entries.end()) {
        topic = topic_entries.emplace(entry.topic_name, TopicEntry{}).first;
        topic->second.counts = counts_text(verdicts.summary(entry.topic_name));
    }
    const std::string type_name = name_text(endpoint.type_name);
    TypeEntry &type = topic->second.types[type_name];
    type.name = type_name;
    type.members.insert(&endpoint);
    entry.topic = &topic->second;
    entry.type = &type;
    endpoints_by_participant[participant_key_of(endpoint.get_entity_key())].insert(&endpoint);
    return entry;
}

// The endpoint shown or hidden as the rules say, and its row (when its type is open) showing
// its participant, status and colours.
void TopicTree::refresh(const EntityInfo *endpoint, EndpointEntry &entry) {
    entry.faulty = entry.faulty ||
                   with_record(endpoint, entry.writer, [&](const auto &record) { return is_faulty(record, verdicts); });
    const bool shown = passes(endpoint, entry);
    if (shown != entry.shown) {
        set_shown(endpoint, entry, shown);
        return;
    }
    if (!shown || !entry.type->filled) return;
    auto row = entry.type->rows.find(endpoint_order(entry.writer, key_text_of(*endpoint)));
    if (row == entry.type->rows.end()) return;
    EndpointTexts texts = texts_of(endpoint, entry);
    set_text_cell(tree_store, &row->second, TOPIC_COL_PARTICIPANT, texts.participant);
    set_text_cell(tree_store, &row->second, TOPIC_COL_HOST, texts.host);
    set_text_cell(tree_store, &row->second, TOPIC_COL_STATUS, status_of(endpoint, entry));
    set_text_cell(tree_store, &row->second, TOPIC_COL_FOREGROUND, foreground_of(*endpoint));
    if (entry.faulty) set_text_cell(tree_store, &row->second, TOPIC_COL_BACKGROUND, FAULT_BACKGROUND);
}

// An endpoint seen before its participant shows no name or host until the participant's own
// update comes; one a ROS 2 node lists shows its node after its participant's name.
TopicTree::EndpointTexts TopicTree::texts_of(const EntityInfo *endpoint, const EndpointEntry &entry) const {
    EndpointTexts texts;
    std::string node;
    with_record(endpoint, entry.writer, [&](const auto &record) {
        texts.topic = name_text(record.topic_name);
        texts.type = name_text(record.type_name);
        node = node_name_text(record.ros_node);
    });
    texts.key = key_text_of(*endpoint);
    if (const DomainParticipantInfo *participant = participant_of(*endpoint)) {
        texts.participant = display_name_of(*participant) + (node.empty() ? "" : " › " + node);
        texts.host = host_text_of(*participant);
    }
    return texts;
}

const char *TopicTree::status_of(const EntityInfo *endpoint, const EndpointEntry &entry) const {
    return with_record(endpoint, entry.writer, [&](const auto &record) {
        return status_text(record.incompatible_qos, record.inconsistent_topic, verdicts.will_not_match(endpoint));
    });
}

void TopicTree::update_verdict(const EntityInfo *endpoint) {
    auto found = endpoint_entries.find(endpoint);
    if (found != endpoint_entries.end()) refresh(endpoint, found->second);
}

void TopicTree::remove(const DataWriterInfo &writer) { forget_endpoint(&writer); }
void TopicTree::remove(const DataReaderInfo &reader) { forget_endpoint(&reader); }

// The row goes, then its type and topic entries when nothing is left under them.
void TopicTree::forget_endpoint(const EntityInfo *endpoint) {
    auto found = endpoint_entries.find(endpoint);
    if (found == endpoint_entries.end()) return;
    EndpointEntry &entry = found->second;
    set_shown(endpoint, entry, false);
    TopicEntry &topic = *entry.topic;
    TypeEntry &type = *entry.type;
    const std::string topic_name = entry.topic_name, type_name = type.name;
    type.members.erase(endpoint);
    auto participant = endpoints_by_participant.find(participant_key_of(endpoint->get_entity_key()));
    if (participant != endpoints_by_participant.end()) participant->second.erase(endpoint);
    endpoint_entries.erase(found);
    if (!type.members.empty()) return;
    topic.types.erase(type_name);
    if (topic.types.empty()) topic_entries.erase(topic_name);
}

// --- Participants ---------------------------------------------------------------------------

void TopicTree::update(const DomainParticipantInfo &participant) {
    auto found = endpoints_by_participant.find(*participant.get_entity_key());
    if (found == endpoints_by_participant.end()) return;
    for (const EntityInfo *endpoint : found->second) refresh(endpoint, endpoint_entries.at(endpoint));
}

// Its writers and readers have left before it.
void TopicTree::remove(const DomainParticipantInfo &participant) {
    endpoints_by_participant.erase(*participant.get_entity_key());
}

// --- Counts -----------------------------------------------------------------------------------

void TopicTree::refresh_counts(const std::string &topic_name) {
    auto found = topic_entries.find(topic_name);
    if (found == topic_entries.end()) return;
    found->second.counts = counts_text(verdicts.summary(topic_name));
    if (found->second.in_store) set_text_cell(tree_store, &found->second.row, TOPIC_COL_COUNTS, found->second.counts);
}

// --- Shown rows -------------------------------------------------------------------------------

// The check buttons' rules and the search: by topic or type (their DDS or ROS 2 names),
// participant name or key.
bool TopicTree::passes(const EntityInfo *endpoint, const EndpointEntry &entry) const {
    const bool visible =
        with_record(endpoint, entry.writer, [&](const auto &record) { return is_visible(record, filter); });
    if (!visible || !search.active()) return visible;
    EndpointTexts texts = texts_of(endpoint, entry);
    std::string ros_topic = shown_topic_name(entry.topic_name, false), ros_type = shown_type_name(texts.type, false);
    return search.matches({&texts.topic, &texts.type, &ros_topic, &ros_type, &texts.participant, &texts.key});
}

// A type row is shown while it holds a shown endpoint; the endpoint's own row exists only while
// its type row is filled.
void TopicTree::set_shown(const EntityInfo *endpoint, EndpointEntry &entry, bool shown) {
    if (entry.shown == shown) return;
    entry.shown = shown;
    TypeEntry &type = *entry.type;
    if (shown) {
        if (type.shown++ == 0) insert_type_row(entry.topic_name, *entry.topic, type.name, type, true);
        if (type.filled) insert_endpoint_row(endpoint, entry);
    } else {
        if (type.filled) remove_endpoint_row(endpoint, entry);
        if (--type.shown == 0) remove_type_row(*entry.topic, type);
    }
}

// The type row, and its topic row when it was not shown yet, each before the next shown sibling
// (in_order), or last (while the store is filled in order). The type row holds an empty row
// until it is opened; during a search it is opened at once, as every row is.
void TopicTree::insert_type_row(const std::string &topic_name, TopicEntry &topic, const std::string &type_name,
                                TypeEntry &type, bool in_order) {
    if (topic.shown++ == 0) {
        int position = in_order ? position_before(tree_store, next_row_in_store(topic_entries, topic_name)) : -1;
        gtk_tree_store_insert_with_values(tree_store, &topic.row, nullptr, position, TOPIC_COL_NAME,
                                          shown_topic_name(topic_name, filter.dds_names).c_str(),
                                          TOPIC_COL_COUNTS, topic.counts.c_str(), TOPIC_COL_FOREGROUND, "black", -1);
        topic.in_store = true;
    }
    int position = in_order ? position_before(tree_store, next_row_in_store(topic.types, type_name)) : -1;
    gtk_tree_store_insert_with_values(tree_store, &type.row, &topic.row, position, TOPIC_COL_NAME,
                                      shown_type_name(type_name, filter.dds_names).c_str(),
                                      TOPIC_COL_FOREGROUND, "black", -1);
    type.in_store = true;
    type.filled = false;
    GtkTreeIter placeholder;
    gtk_tree_store_insert_with_values(tree_store, &placeholder, &type.row, -1, -1);
    if (in_order && search.active()) {
        GtkTreePath *path = gtk_tree_model_get_path(GTK_TREE_MODEL(tree_store), &type.row);
        gtk_tree_view_expand_to_path(tree_view, path);
        gtk_tree_path_free(path);
    }
}

void TopicTree::remove_type_row(TopicEntry &topic, TypeEntry &type) {
    gtk_tree_store_remove(tree_store, &type.row);
    type.in_store = type.filled = false;
    type.rows.clear();
    if (--topic.shown != 0) return;
    gtk_tree_store_remove(tree_store, &topic.row);
    topic.in_store = false;
}

void TopicTree::insert_endpoint_row(const EntityInfo *endpoint, const EndpointEntry &entry) {
    TypeEntry &type = *entry.type;
    EndpointTexts texts = texts_of(endpoint, entry);
    std::string order = endpoint_order(entry.writer, texts.key);
    if (type.rows.count(order) != 0) return;  // filled already, as its type row opened
    auto next = type.rows.upper_bound(order);
    int position = position_before(tree_store, next != type.rows.end() ? &next->second : nullptr);
    GtkTreeIter row;
    gtk_tree_store_insert_with_values(
        tree_store, &row, &type.row, position, TOPIC_COL_NAME, entry.writer ? "DataWriter" : "DataReader",
        TOPIC_COL_ENTITY_ID, texts.key.c_str(), TOPIC_COL_PARTICIPANT, texts.participant.c_str(), TOPIC_COL_HOST,
        texts.host.c_str(), TOPIC_COL_STATUS, status_of(endpoint, entry), TOPIC_COL_FOREGROUND,
        foreground_of(*endpoint), TOPIC_COL_BACKGROUND, entry.faulty ? FAULT_BACKGROUND : nullptr, -1);
    type.rows.emplace(std::move(order), row);
}

// The row leaves the map first: its type row may close (and be emptied) when it goes.
void TopicTree::remove_endpoint_row(const EntityInfo *endpoint, const EndpointEntry &entry) {
    auto found = entry.type->rows.find(endpoint_order(entry.writer, key_text_of(*endpoint)));
    if (found == entry.type->rows.end()) return;
    GtkTreeIter row = found->second;
    entry.type->rows.erase(found);
    gtk_tree_store_remove(tree_store, &row);
}

// The type row's shown writers and readers in order, in place of its empty row (taken out last,
// so that the row never stands without a child).
void TopicTree::fill(TypeEntry &type) {
    if (type.filled) return;
    GtkTreeIter placeholder;
    bool has_placeholder = gtk_tree_model_iter_children(GTK_TREE_MODEL(tree_store), &placeholder, &type.row);
    std::vector<std::pair<std::string, const EntityInfo *>> shown;
    for (const EntityInfo *member : type.members) {
        const EndpointEntry &entry = endpoint_entries.at(member);
        if (entry.shown) shown.emplace_back(endpoint_order(entry.writer, key_text_of(*member)), member);
    }
    std::sort(shown.begin(), shown.end());
    type.filled = true;
    for (const auto &member : shown) insert_endpoint_row(member.second, endpoint_entries.at(member.second));
    if (has_placeholder) gtk_tree_store_remove(tree_store, &placeholder);
}

// Back to the empty row alone, put in first for the same reason.
void TopicTree::empty(TypeEntry &type) {
    if (!type.filled) return;
    GtkTreeIter placeholder;
    gtk_tree_store_insert_with_values(tree_store, &placeholder, &type.row, 0, -1);
    for (auto &row : type.rows) gtk_tree_store_remove(tree_store, &row.second);
    type.rows.clear();
    type.filled = false;
}

// The entry of a type row of the store; null for any other row.
TopicTree::TypeEntry *TopicTree::type_of_row(GtkTreeIter *row) {
    GtkTreeIter topic_row;
    if (!gtk_tree_model_iter_parent(GTK_TREE_MODEL(tree_store), &topic_row, row)) return nullptr;
    for (auto &topic : topic_entries) {
        if (!topic.second.in_store || !same_row(topic.second.row, topic_row)) continue;
        for (auto &type : topic.second.types)
            if (type.second.in_store && same_row(type.second.row, *row)) return &type.second;
    }
    return nullptr;
}

// A type row about to open is filled first; GTK lets it open when this returns false.
gboolean TopicTree::on_test_expand_row(GtkTreeView *, GtkTreeIter *row, GtkTreePath *path, gpointer self) {
    auto *tree = static_cast<TopicTree *>(self);
    if (gtk_tree_path_get_depth(path) != 2) return FALSE;
    if (TypeEntry *type = tree->type_of_row(row)) tree->fill(*type);
    return FALSE;
}

void TopicTree::on_row_collapsed(GtkTreeView *, GtkTreeIter *row, GtkTreePath *path, gpointer self) {
    auto *tree = static_cast<TopicTree *>(self);
    if (gtk_tree_path_get_depth(path) != 2) return;
    if (TypeEntry *type = tree->type_of_row(row)) tree->empty(*type);
}

void TopicTree::set_filter(const EntityFilter &new_filter) {
    filter = new_filter;
    update_visible();
}

void TopicTree::set_search(const char *text) {
    search.set(text);
    update_visible();
}

// One pass: every endpoint's shown state, then the topic and type rows filled again in order,
// away from the view (which would otherwise follow each row). The topic and type rows open
// before stay open; a search opens them all.
void TopicTree::update_visible() {
    std::unordered_set<std::string> open = open_rows();
    g_object_ref(tree_store);
    gtk_tree_view_set_model(tree_view, nullptr);
    gtk_tree_store_clear(tree_store);
    for (auto &topic : topic_entries) {
        topic.second.in_store = false;
        topic.second.shown = 0;
        for (auto &type : topic.second.types) {
            type.second.in_store = type.second.filled = false;
            type.second.rows.clear();
            type.second.shown = 0;
        }
    }
    for (auto &named : endpoint_entries) {
        named.second.shown = passes(named.first, named.second);
        if (named.second.shown) ++named.second.type->shown;
    }
    for (auto &topic : topic_entries)
        for (auto &type : topic.second.types)
            if (type.second.shown != 0) insert_type_row(topic.first, topic.second, type.first, type.second, false);
    gtk_tree_view_set_model(tree_view, GTK_TREE_MODEL(tree_store));
    g_object_unref(tree_store);
    if (search.active())
        gtk_tree_view_expand_all(tree_view);
    else
        open_again(open);
}

// A topic row by its topic's DDS name, a type row by its topic's and its own: what stays of it
// once the store is filled again, whichever names the rows show.
std::string TopicTree::row_name(GtkTreeIter *row) const {
    GtkTreeIter topic_row;
    const bool type_row = gtk_tree_model_iter_parent(GTK_TREE_MODEL(tree_store), &topic_row, row);
    if (!type_row) topic_row = *row;
    for (const auto &topic : topic_entries) {
        if (!topic.second.in_store || !same_row(topic.second.row, topic_row)) continue;
        if (!type_row) return topic.first;
        for (const auto &type : topic.second.types)
            if (type.second.in_store && same_row(type.second.row, *row)) return topic.first + "\n" + type.first;
    }
    return "";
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

