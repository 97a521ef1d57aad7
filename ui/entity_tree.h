// The entity tree: hosts, the participants on each host, a ROS 2 participant's nodes, and each
// participant's (or node's) writers and readers, with their statistics, status and colours, filtered and sorted for the view. Rows
// with a visible child are kept open unless the user closed them; name cells that are cut short
// show their whole text as a tooltip. Rows have a fixed height and columns a fixed (resizable)
// width, so the view measures no row text again when rows change; the statistics cells are
// drawn from the records (CounterCells), never written to the store.
//
// Everything here runs on the GTK main thread. The callers hold the monitor's lock (RecordLock)
// while these operations read records and registries; the tree takes no lock itself, except in
// the idle callbacks of its own check buttons and in the drawing of its counter cells, which
// are entry points of their own.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "data_reader_info.h"
#include "counter_cells.h"
#include "data_writer_info.h"
#include "domain_participant_info.h"
#include "entity_appearance.h"
#include "entity_rows.h"
#include "row_search.h"
#include "waiting_endpoints.h"

class EntityTree {
public:
    // Finds the view, its models, the EntityId, Entity, Type and Topic columns and the four
    // check buttons on the builder; throws std::runtime_error ("Cannot get ...") when one is
    // missing. The rows' status and fault colour follow verdicts too, which must outlive the tree.
    EntityTree(GtkBuilder *builder, const TopicVerdicts &verdicts);
    ~EntityTree();
    EntityTree(const EntityTree &) = delete;
    EntityTree &operator=(const EntityTree &) = delete;

    // Inserts the record's row (and its host row) or refreshes it. A participant whose host
    // address is still unknown gets no row yet. Throws std::runtime_error ("Cannot find ...")
    // when a row it needs is missing; a writer or reader whose participant has no row yet is
    // inserted later, with the participant's row.
    void update(DomainParticipantInfo *participant);
    void update(DataWriterInfo *writer);
    void update(DataReaderInfo *reader);

    // The record is leaving the monitor: its row goes, and its host row when no other
    // participant is left under it; nothing for a record without a row. A participant leaves
    // after its writers and readers.
    void remove(DomainParticipantInfo *participant);
    void remove(DataWriterInfo *writer);
    void remove(DataReaderInfo *reader);

    // The record's statistics changed: its row shows them with the view's next batch of
    // repaints. Nothing for a record not in the tree.
    void update_stat(DomainParticipantInfo *participant);
    void update_stat(DataWriterInfo *writer);
    void update_stat(DataReaderInfo *reader);

    // The match analysis changed its verdict on the writer or reader: its row's status and
    // colour follow. Nothing for a record not in the tree.
    void update_verdict(const EntityInfo *endpoint);

    // Recomputes the visibility of every host, participant, writer and reader row.
    void update_visible();
    // As update_stat, for every record of the monitor's registries.
    void update_all_statistics();

    // Connects handler to the view's "cursor-changed" signal.
    void set_on_cursor_changed(void (*handler)(GtkTreeView *, void *), void *data);

    // Logs (info level) the screen rectangle of the Entity cell of each writer and reader row
    // laid out (in sight or scrolled away), with the row's participant, entity, topic, status
    // and key, then, last, that of the rows in sight: where to click to select a row from
    // outside.
    void log_row_areas() const;

    // What the check buttons do, once the main loop is idle after they were toggled.
    void set_show_builtin(bool show);
    void set_show_entity_id(bool show);
    void set_show_total(bool show);
    void set_show_disposed(bool show);
    // Topic and type names as DDS has them (true) or, where they are ROS 2's, as ROS 2 writes them.
    void set_show_dds_names(bool show);
    // Shows only the rows the search entry's text matches (row_search.h), and the participant and
    // host rows that hold one; an empty text shows every row the check buttons allow.
    void set_search(const char *text);
    // Called after the builtin, disposed or DDS names check button changed the rules, with the new
    // rules.
    void set_on_filter_changed(std::function<void(const EntityFilter &)> handler);

private:
    GtkTreeIter find_or_append_host_row(const std::string &host);
    // The row of a record in this tree; throws message when there is none.
    GtkTreeIter row_of(const void *record, const std::string &message) const;
    GtkTreeIter participant_row_of(const DomainParticipantInfo &participant) const;

    void insert_participant_row(DomainParticipantInfo *participant, GtkTreeIter *host_row);
    void refresh_participant_row(GtkTreeIter *row, const DomainParticipantInfo &participant);
    void insert_waiting_endpoints(const DomainParticipantInfo &participant, GtkTreeIter *participant_row);

    template <typename Endpoint>
    void update_endpoint(Endpoint *endpoint);
    template <typename Endpoint>
    void update_endpoint_stat(Endpoint *endpoint);
    template <typename Endpoint>
    void insert_endpoint_row(Endpoint *endpoint, GtkTreeIter *participant_row);
    template <typename Endpoint>
    void insert_and_refresh_endpoint_row(Endpoint *endpoint, const DomainParticipantInfo &participant,
                                         GtkTreeIter *participant_row);
    template <typename Endpoint>
    void refresh_endpoint_row(GtkTreeIter *row, GtkTreeIter *parent_row, const Endpoint &endpoint);
    template <typename Endpoint>
    void write_name_cells(GtkTreeIter *row, const Endpoint &endpoint);
    void mark_faulty(GtkTreeIter *row, GtkTreeIter *parent_row);

    template <typename Endpoint>
    GtkTreeIter parent_row_of(const Endpoint &endpoint, const DomainParticipantInfo &participant,
                              GtkTreeIter *participant_row);
    GtkTreeIter find_or_append_node_row(const DomainParticipantInfo &participant, GtkTreeIter *participant_row,
                                        const std::string &name);
    void update_node_rows(const DomainParticipantInfo &participant, GtkTreeIter *participant_row);
    void move_endpoint_rows_out(GtkTreeIter *node_row, const DomainParticipantInfo &participant,
                                GtkTreeIter *participant_row);
    template <typename Endpoint>
    void move_endpoint_row(Endpoint *endpoint, const DomainParticipantInfo &participant, GtkTreeIter *participant_row);
    bool is_node_row(GtkTreeIter *row) const;
    GtkTreeIter participant_row_above(GtkTreeIter *row) const;

    void remove_row(const void *record, GtkTreeIter *row);
    template <typename Endpoint>
    bool endpoint_passes(const Endpoint &endpoint, GtkTreeIter *parent_row) const;
    bool node_row_passes(GtkTreeIter *node_row) const;
    bool participant_passes(const DomainParticipantInfo &participant, bool holds_shown_row) const;
    bool participant_row_passes(GtkTreeIter *participant_row) const;
    bool host_row_passes(GtkTreeIter *host_row) const;
    bool holds_shown_row(GtkTreeIter *row) const;
    void update_endpoints_visible(GtkTreeIter *parent_row);
    void update_parent_visible(GtkTreeIter *parent_row);
    void update_participant_visible(GtkTreeIter *participant_row);
    void update_host_visible(GtkTreeIter *host_row);
    std::string text_cell(GtkTreeIter *row, EntityColumn column) const;
    void forget_unviewed_sorted_rows();

    std::string row_id_of(GtkTreeIter *store_row) const;
    GtkTreePath *view_path_of(GtkTreeIter *store_row) const;
    GtkTreeIter store_row_of(GtkTreeIter *sorted_row) const;
    bool open_row(GtkTreeIter *store_row);
    void open_down_to(GtkTreeIter *store_row);
    static void on_row_collapsed(GtkTreeView *view, GtkTreeIter *sorted_row, GtkTreePath *path, gpointer self);
    static void on_row_expanded(GtkTreeView *view, GtkTreeIter *sorted_row, GtkTreePath *path, gpointer self);

    static gboolean on_query_tooltip(GtkWidget *view, gint x, gint y, gboolean keyboard, GtkTooltip *tooltip,
                                     gpointer self);
    std::string tooltip_text_of(GtkTreeModel *model, GtkTreeIter *row, GtkTreeViewColumn *column) const;
    template <typename Endpoint>
    std::string name_tooltip(const Endpoint &endpoint, EntityColumn column) const;

    GtkTreeView *tree_view = nullptr;
    GtkTreeModelSort *sort_model = nullptr;
    GtkTreeStore *tree_store = nullptr;  // every read and write of rows goes here
    GtkTreeViewColumn *column_entity_id = nullptr;
    GtkTreeViewColumn *name_columns[3] = {};  // Entity, Type, Topic
    GtkToggleButton *check_buttons[5] = {};
    const TopicVerdicts &verdicts;
    EntityFilter filter;  // show_builtin, show_disposed, dds_names
    RowSearch search;
    std::function<void(const EntityFilter &)> on_filter_changed;
    std::unique_ptr<CounterCells> counter_cells;

    // A GtkTreeStore keeps an iterator valid while its row exists: rows are found here instead
    // of by walking the store, and leave here with their row.
    std::unordered_map<std::string, GtkTreeIter> host_rows;
    std::unordered_map<const void *, GtkTreeIter> record_rows;
    // Each participant's node rows, by node name.
    std::unordered_map<const DomainParticipantInfo *, std::map<std::string, GtkTreeIter>> node_rows;
    WaitingEndpoints waiting_endpoints;
    // Rows (by row_id_of: their key text, or a host row's address) the user closed and has not
    // opened since.
    std::unordered_set<std::string> rows_closed_by_user;
};
