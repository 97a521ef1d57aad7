#include "topic_tree.h"

#include <stdexcept>

#include "orrery_monitor.h"
#include "record_texts.h"
#include "tree_rows.h"

namespace {

const char *label_of(const DataWriterInfo &) { return "DataWriter"; }
const char *label_of(const DataReaderInfo &) { return "DataReader"; }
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

// Inserts a row under parent (null: the top level) before sibling, or last for a null sibling.
GtkTreeIter insert_before(GtkTreeStore *store, GtkTreeIter *parent, const GtkTreeIter *sibling) {
    GtkTreeIter row, before;
    if (sibling == nullptr) {
        gtk_tree_store_append(store, &row, parent);
    } else {
        before = *sibling;
        gtk_tree_store_insert_before(store, &row, parent, &before);
    }
    return row;
}

// Inserts a topic or type row in name order, before the row of next (the end: last).
template <typename Rows>
GtkTreeIter insert_named_row(GtkTreeStore *store, GtkTreeIter *parent, const Rows &rows,
                             typename Rows::const_iterator next, const std::string &name) {
    GtkTreeIter row = insert_before(store, parent, next == rows.end() ? nullptr : &next->second.row);
    gtk_tree_store_set(store, &row, TOPIC_COL_NAME, name.c_str(), TOPIC_COL_FOREGROUND, "black", -1);
    return row;
}

}  // namespace

TopicTree::TopicTree(GtkBuilder *builder, const TopicVerdicts &verdicts) : verdicts(verdicts) {
    tree_view = GTK_TREE_VIEW(gtk_builder_get_object(builder, "topic_tree"));
    if (tree_view == nullptr) throw std::runtime_error("Cannot get topic tree");
    GtkTreeModel *filter_model = gtk_tree_view_get_model(tree_view);
    if (!GTK_IS_TREE_MODEL_FILTER(filter_model)) throw std::runtime_error("Cannot get topic tree model filter");
    gtk_tree_model_filter_set_visible_column(GTK_TREE_MODEL_FILTER(filter_model), TOPIC_COL_VISIBLE);
    GtkTreeModel *store = gtk_tree_model_filter_get_model(GTK_TREE_MODEL_FILTER(filter_model));
    if (!GTK_IS_TREE_STORE(store)) throw std::runtime_error("Cannot get topic tree model");
    tree_store = GTK_TREE_STORE(store);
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
    auto found = endpoint_rows.find(endpoint);
    if (found != endpoint_rows.end() &&
        (found->second.topic_name != endpoint->topic_name || found->second.type != name_text(endpoint->type_name))) {
        remove_endpoint_row(endpoint, found->second);
        found = endpoint_rows.end();
    }
    EndpointRow &endpoint_row = found != endpoint_rows.end() ? found->second : insert_endpoint_row(*endpoint);
    refresh_endpoint_row(*endpoint, endpoint_row);
}

template <typename Endpoint>
TopicTree::EndpointRow &TopicTree::insert_endpoint_row(const Endpoint &endpoint) {
    std::string type = name_text(endpoint.type_name);
    TopicRow &topic_row = find_or_insert_topic_row(endpoint.topic_name);
    TypeRow &type_row = find_or_insert_type_row(topic_row, type);
    EndpointRow &endpoint_row = endpoint_rows[&endpoint];
    endpoint_row = EndpointRow{{}, is_writer(endpoint), &topic_row, &type_row, endpoint.topic_name,
                               name_text(endpoint.topic_name), type, key_text_of(endpoint), "", ""};
    std::string order = endpoint_order(endpoint_row.writer, endpoint_row.key);
    auto next = type_row.endpoints.lower_bound(order);
    endpoint_row.row =
        insert_before(tree_store, &type_row.row, next == type_row.endpoints.end() ? nullptr : &next->second);
    type_row.endpoints.emplace_hint(next, order, endpoint_row.row);
    gtk_tree_store_set(tree_store, &endpoint_row.row, TOPIC_COL_NAME, label_of(endpoint), TOPIC_COL_ENTITY_ID,
                       endpoint_row.key.c_str(), -1);
    endpoints_by_participant[participant_key_of(endpoint.get_entity_key())].insert(&endpoint);
    show_participant(endpoint_row, participant_of(endpoint));
    return endpoint_row;
}

// The fault colour stays once set, as in the entity tree.
template <typename Endpoint>
void TopicTree::refresh_endpoint_row(const Endpoint &endpoint, EndpointRow &endpoint_row) {
    GtkTreeIter *row = &endpoint_row.row;
    bool will_not_match = verdicts.will_not_match(&endpoint);
    set_text_cell(tree_store, row, TOPIC_COL_STATUS,
                  status_text(endpoint.incompatible_qos, endpoint.inconsistent_topic, will_not_match));
    set_text_cell(tree_store, row, TOPIC_COL_FOREGROUND, foreground_of(endpoint));
    if (is_faulty(endpoint, verdicts)) set_text_cell(tree_store, row, TOPIC_COL_BACKGROUND, FAULT_BACKGROUND);
    set_shown(endpoint_row, passes(&endpoint, endpoint_row));
}

void TopicTree::update_verdict(const EntityInfo *endpoint) {
    auto found = endpoint_rows.find(endpoint);
    if (found == endpoint_rows.end()) return;
    if (found->second.writer)
        refresh_endpoint_row(*static_cast<const DataWriterInfo *>(endpoint), found->second);
    else
        refresh_endpoint_row(*static_cast<const DataReaderInfo *>(endpoint), found->second);
}

void TopicTree::remove(const DataWriterInfo &writer) { remove_endpoint(writer); }
void TopicTree::remove(const DataReaderInfo &reader) { remove_endpoint(reader); }

void TopicTree::remove_endpoint(const EntityInfo &endpoint) {
    auto found = endpoint_rows.find(&endpoint);
    if (found != endpoint_rows.end()) remove_endpoint_row(&endpoint, found->second);
}

// The row goes, then its type row and its topic row when nothing is left under them.
void TopicTree::remove_endpoint_row(const EntityInfo *endpoint, EndpointRow &endpoint_row) {
    set_shown(endpoint_row, false);
    TopicRow &topic_row = *endpoint_row.topic_row;
    TypeRow &type_row = *endpoint_row.type_row;
    std::string topic_name = endpoint_row.topic_name, type = endpoint_row.type;
    gtk_tree_store_remove(tree_store, &endpoint_row.row);
    type_row.endpoints.erase(endpoint_order(endpoint_row.writer, endpoint_row.key));
    auto participant = endpoints_by_participant.find(participant_key_of(endpoint->get_entity_key()));
    if (participant != endpoints_by_participant.end()) participant->second.erase(endpoint);
    endpoint_rows.erase(endpoint);

    if (!type_row.endpoints.empty()) return;
    gtk_tree_store_remove(tree_store, &type_row.row);
    topic_row.types.erase(type);
    if (!topic_row.types.empty()) return;
    gtk_tree_store_remove(tree_store, &topic_row.row);
    topic_rows.erase(topic_name);
}

// --- Participants ---------------------------------------------------------------------------

void TopicTree::update(const DomainParticipantInfo &participant) {
    auto found = endpoints_by_participant.find(*participant.get_entity_key());
    if (found == endpoints_by_participant.end()) return;
    for (const EntityInfo *endpoint : found->second) {
        EndpointRow &endpoint_row = endpoint_rows.at(endpoint);
        show_participant(endpoint_row, &participant);
        set_shown(endpoint_row, passes(endpoint, endpoint_row));
    }
}

// Its writers and readers have left before it.
void TopicTree::remove(const DomainParticipantInfo &participant) {
    endpoints_by_participant.erase(*participant.get_entity_key());
}

// An endpoint seen before its participant shows no name or host until the participant's own
// update comes.
void TopicTree::show_participant(EndpointRow &endpoint_row, const DomainParticipantInfo *participant) {
    endpoint_row.participant = participant != nullptr ? display_name_of(*participant) : "";
    endpoint_row.host = participant != nullptr ? host_text_of(*participant) : "";
    set_text_cell(tree_store, &endpoint_row.row, TOPIC_COL_PARTICIPANT, endpoint_row.participant);
    set_text_cell(tree_store, &endpoint_row.row, TOPIC_COL_HOST, endpoint_row.host);
}

// --- Topic and type rows --------------------------------------------------------------------

// A topic row made again (its endpoints had all left) shows the counts of the last analysis
// until the next.
TopicTree::TopicRow &TopicTree::find_or_insert_topic_row(const std::string &topic_name) {
    auto next = topic_rows.lower_bound(topic_name);
    if (next != topic_rows.end() && next->first == topic_name) return next->second;
    GtkTreeIter row = insert_named_row(tree_store, nullptr, topic_rows, next, valid_utf8(topic_name.c_str()));
    TopicRow &topic_row = topic_rows.emplace_hint(next, topic_name, TopicRow{row, {}, 0})->second;
    refresh_counts(topic_name);
    return topic_row;
}

TopicTree::TypeRow &TopicTree::find_or_insert_type_row(TopicRow &topic_row, const std::string &type) {
    auto next = topic_row.types.lower_bound(type);
    if (next != topic_row.types.end() && next->first == type) return next->second;
    GtkTreeIter row = insert_named_row(tree_store, &topic_row.row, topic_row.types, next, type);
    return topic_row.types.emplace_hint(next, type, TypeRow{row, {}, 0})->second;
}

void TopicTree::refresh_counts(const std::string &topic_name) {
    auto found = topic_rows.find(topic_name);
    if (found != topic_rows.end())
        set_text_cell(tree_store, &found->second.row, TOPIC_COL_COUNTS, counts_text(verdicts.summary(topic_name)));
}

// --- Visibility -----------------------------------------------------------------------------

// The check buttons' rules and the search: by topic, type, participant name or key.
bool TopicTree::passes(const EntityInfo *endpoint, const EndpointRow &endpoint_row) const {
    bool visible = endpoint_row.writer ? is_visible(*static_cast<const DataWriterInfo *>(endpoint), filter)
                                       : is_visible(*static_cast<const DataReaderInfo *>(endpoint), filter);
    return visible && search.matches({&endpoint_row.topic, &endpoint_row.type, &endpoint_row.participant,
                                      &endpoint_row.key});
}

// A type row is shown while it holds a shown row, a topic row while it holds a shown type row:
// each keeps the count, so a change costs the same however many rows a topic has.
void TopicTree::set_shown(EndpointRow &endpoint_row, bool shown) {
    if (endpoint_row.shown == shown) return;
    endpoint_row.shown = shown;
    set_flag_cell(tree_store, &endpoint_row.row, TOPIC_COL_VISIBLE, shown);
    TypeRow &type_row = *endpoint_row.type_row;
    type_row.shown = shown ? type_row.shown + 1 : type_row.shown - 1;
    if (type_row.shown != (shown ? 1u : 0u)) return;
    set_flag_cell(tree_store, &type_row.row, TOPIC_COL_VISIBLE, shown);
    TopicRow &topic_row = *endpoint_row.topic_row;
    topic_row.shown = shown ? topic_row.shown + 1 : topic_row.shown - 1;
    if (topic_row.shown == (shown ? 1u : 0u)) set_flag_cell(tree_store, &topic_row.row, TOPIC_COL_VISIBLE, shown);
}

void TopicTree::update_visible() {
    for (auto &endpoint_row : endpoint_rows)
        set_shown(endpoint_row.second, passes(endpoint_row.first, endpoint_row.second));
}

void TopicTree::set_filter(const EntityFilter &new_filter) {
    filter = new_filter;
    update_visible();
}

void TopicTree::set_search(const char *text) {
    search.set(text);
    update_visible();
    if (search.active()) gtk_tree_view_expand_all(tree_view);
}
