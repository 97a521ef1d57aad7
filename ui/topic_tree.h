// The Topics view: the domain topic by topic. Each topic row (its name and counts) holds one row
// per type name used on the topic, and each type row the writers and readers of that topic and
// type, with their participant's name, host and key, and their status. Topics and types are kept
// in name order, writers before readers in key order. Rows are inserted, refreshed and removed
// one record at a time, from the same record changes as the entity tree, and follow the same
// visibility rules (built-in and disposed entities hidden unless the check buttons say
// otherwise) and the search entry. A topic or type row is shown while it holds a shown row.
// Topic rows start closed; a search opens them all.
//
// A topic row's counts and a row's "Will not match" come from the match analysis kept per topic
// (TopicVerdicts), as it is refreshed. Everything here runs on the GTK main thread; the callers
// hold the monitor's lock while these operations read records and registries.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "data_reader_info.h"
#include "data_writer_info.h"
#include "domain_participant_info.h"
#include "entity_appearance.h"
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
    TOPIC_COL_VISIBLE,      // the filter's visible column (boolean)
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
    struct TypeRow {
        GtkTreeIter row;
        std::map<std::string, GtkTreeIter> endpoints;  // writers, then readers, by key text
        size_t shown = 0;                              // shown writer and reader rows under it
    };
    struct TopicRow {
        GtkTreeIter row;
        std::map<std::string, TypeRow> types;  // by type name
        size_t shown = 0;                      // shown type rows under it
    };
    // What a writer's or reader's row shows and is searched by. Map nodes stay put, so the
    // pointers to its topic and type rows hold while the row exists.
    struct EndpointRow {
        GtkTreeIter row;
        bool writer;
        TopicRow *topic_row;
        TypeRow *type_row;
        std::string topic_name;                          // as the record holds it: the key of topic_rows
        std::string topic, type, key, participant, host;  // as shown
        bool shown = false;
    };

    template <typename Endpoint>
    void update_endpoint(Endpoint *endpoint);
    template <typename Endpoint>
    EndpointRow &insert_endpoint_row(const Endpoint &endpoint);
    template <typename Endpoint>
    void refresh_endpoint_row(const Endpoint &endpoint, EndpointRow &endpoint_row);
    void remove_endpoint(const EntityInfo &endpoint);
    void remove_endpoint_row(const EntityInfo *endpoint, EndpointRow &endpoint_row);

    TopicRow &find_or_insert_topic_row(const std::string &topic_name);
    TypeRow &find_or_insert_type_row(TopicRow &topic_row, const std::string &type);
    void show_participant(EndpointRow &endpoint_row, const DomainParticipantInfo *participant);

    bool passes(const EntityInfo *endpoint, const EndpointRow &endpoint_row) const;
    void set_shown(EndpointRow &endpoint_row, bool shown);
    void update_visible();

    GtkTreeView *tree_view = nullptr;
    GtkTreeStore *tree_store = nullptr;
    const TopicVerdicts &verdicts;
    EntityFilter filter;
    RowSearch search;

    std::map<std::string, TopicRow> topic_rows;  // by topic name as the records hold it
    std::unordered_map<const EntityInfo *, EndpointRow> endpoint_rows;
    std::unordered_map<DDS_EntityKey_t, std::unordered_set<const EntityInfo *>, EntityKeyHash, EntityKeyEqual>
        endpoints_by_participant;
};
