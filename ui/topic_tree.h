// The Topics view: the domain topic by topic. Each topic row (its name and counts) holds one row
// per type name used on the topic, and each type row the writers and readers of that topic and
// type, with their participant's name, host and key, and their status. Topics and types are kept
// in name order, writers before readers in key order. Rows follow the same record changes as the
// entity tree, one record at a time, and the same visibility rules (built-in and disposed
// entities hidden unless the check buttons say otherwise) and the search entry. A topic or type
// row is shown while it holds a shown writer or reader. Topic rows start closed; opening one
// opens its types; a search opens them all; rows the user opened stay open when the check
// buttons change.
//
// The store holds the shown topic and type rows, and the writer and reader rows of the open type
// rows only (a closed type row holds one empty row, so that it can be opened): a domain of
// 10,000 endpoints costs the view a few topic rows and a small entry per endpoint, and rows only
// for what the user opened. Rows are inserted in order among their shown siblings. A change of
// the check buttons or of the search fills the store again in one pass.
//
// A topic row's counts and a row's "Will not match" come from the match analysis kept per topic
// (TopicVerdicts), as it is refreshed. Everything here runs on the GTK main thread; the callers
// hold the monitor's lock while these operations read records and registries.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "data_reader_info.h"
#include "data_writer_info.h"
#include "domain_participant_info.h"
#include "entity_appearance.h"
#include "ros_names.h"
#include "row_search.h"
#include "topic_verdicts.h"

// The columns of topic_tree_store, in the layout's order.
enum TopicColumn {
    TOPIC_COL_NAME,         // topic name, type name, or "DataWriter" / "DataReader"
    TOPIC_COL_ENTITY_ID,    // key text of a writer or reader row; unset on topic and type rows
    TOPIC_COL_COUNTS,       // a topic row's counts
    TOPIC_COL_PARTICIPANT,  // a writer's or reader's participant name
    TOPIC_COL_HOST,
    TOPIC_COL_STATUS,
    TOPIC_COL_BACKGROUND,
    TOPIC_COL_FOREGROUND,
};

class TopicTree {
public:
    // Finds the view and its store on the builder; throws std::runtime_error ("Cannot get ...")
    // when one is missing. verdicts must outlive the tree.
    TopicTree(GtkBuilder *builder, const TopicVerdicts &verdicts);
    ~TopicTree();
    TopicTree(const TopicTree &) = delete;
    TopicTree &operator=(const TopicTree &) = delete;

    // Inserts the endpoint's row (and its topic and type rows) or refreshes it; a row whose topic
    // or type name changed moves under its new type.
    void update(DataWriterInfo *writer);
    void update(DataReaderInfo *reader);
    // The participant's name or host changed: its writers' and readers' rows show them.
    void update(const DomainParticipantInfo &participant);

    // The match analysis of the topic (its name as the records hold it) was refreshed: its row
    // shows the new counts. Nothing for a topic without a row.
    void refresh_counts(const std::string &topic_name);
    // The match analysis changed its verdict on the writer or reader: its row's status and
    // colour follow. Nothing for a record without a row.
    void update_verdict(const EntityInfo *endpoint);

    // The record is leaving the monitor: its row goes, and its type and topic rows when they are
    // left empty. Nothing for a record without a row.
    void remove(const DataWriterInfo &writer);
    void remove(const DataReaderInfo &reader);
    void remove(const DomainParticipantInfo &participant);

    // The check buttons' rules, and the search entry's text: every row's visibility again.
    void set_filter(const EntityFilter &filter);
    void set_search(const char *text);

    // Connects handler to the view's "cursor-changed" signal.
    void set_on_cursor_changed(void (*handler)(GtkTreeView *, void *), void *data);

private:
    struct TypeEntry {
        GtkTreeIter row;
        bool in_store = false;
        bool filled = false;                           // its writer and reader rows are in the store
        std::string name;
        std::set<const EntityInfo *> members;          // its writers and readers, shown or not
        size_t shown = 0;                              // shown writers and readers
        std::map<std::string, GtkTreeIter> rows;       // while filled: the shown ones, by endpoint order
    };
    struct TopicEntry {
        GtkTreeIter row;
        bool in_store = false;
        std::string counts;                      // as shown
        std::map<std::string, TypeEntry> types;  // by type name
        size_t shown = 0;                        // shown types
    };
    // What is kept of a writer or reader: where it is, and what must outlive its record's flags.
    struct EndpointEntry {
        TopicEntry *topic = nullptr;
        TypeEntry *type = nullptr;
        std::string topic_name;  // its key in topic_entries
        bool writer = false;
        bool shown = false;
        bool faulty = false;  // stays once set, as in the entity tree
    };
    // The texts a writer's or reader's row shows and the search reads.
    struct EndpointTexts;

    template <typename Endpoint>
    void update_endpoint(Endpoint *endpoint);
    template <typename Endpoint>
    EndpointEntry &add_endpoint(const Endpoint &endpoint);
    void forget_endpoint(const EntityInfo *endpoint);
    void refresh(const EntityInfo *endpoint, EndpointEntry &entry);
    EndpointTexts texts_of(const EntityInfo *endpoint, const EndpointEntry &entry) const;
    const char *status_of(const EntityInfo *endpoint, const EndpointEntry &entry) const;

    bool passes(const EntityInfo *endpoint, const EndpointEntry &entry) const;
    void set_shown(const EntityInfo *endpoint, EndpointEntry &entry, bool shown);
    void insert_type_row(const std::string &topic_name, TopicEntry &topic, const std::string &type_name,
                         TypeEntry &type, bool in_order);
    void remove_type_row(TopicEntry &topic, TypeEntry &type);
    void insert_endpoint_row(const EntityInfo *endpoint, const EndpointEntry &entry);
    void remove_endpoint_row(const EntityInfo *endpoint, const EndpointEntry &entry);
    void fill(TypeEntry &type);
    void empty(TypeEntry &type);
    TypeEntry *type_of_row(GtkTreeIter *row);
    static gboolean on_test_expand_row(GtkTreeView *view, GtkTreeIter *row, GtkTreePath *path, gpointer self);
    static void on_row_collapsed(GtkTreeView *view, GtkTreeIter *row, GtkTreePath *path, gpointer self);

    void update_visible();
    std::string row_name(GtkTreeIter *row) const;
    std::unordered_set<std::string> open_rows() const;
    void open_again(const std::unordered_set<std::string> &open);
    bool open_again(GtkTreeIter *row, const std::unordered_set<std::string> &open);

    GtkTreeView *tree_view = nullptr;
    GtkTreeStore *tree_store = nullptr;
    const TopicVerdicts &verdicts;
    EntityFilter filter;
    RowSearch search;

    // By topic name as the records hold it, a ROS 2 name's topics together.
    std::map<std::string, TopicEntry, RosTopicOrder> topic_entries;
    std::unordered_map<const EntityInfo *, EndpointEntry> endpoint_entries;
    std::unordered_map<DDS_EntityKey_t, std::unordered_set<const EntityInfo *>, EntityKeyHash, EntityKeyEqual>
        endpoints_by_participant;
};
