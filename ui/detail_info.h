// The "Details" page: the status text of the selected entity (alive or disposed, and its last
// validation message), for a writer or reader its Matches section (each counterpart on its topic
// with DDS's verdict, matches_text.h) and a two-column tree: first, when the entity has one, its
// ROS 2 row (a writer's or reader's type hash, a participant's enclave; copied on selection and
// on every change of the record), then its statistics counters, each with the change
// reported by the last statistics sample, or one row saying that none has been received (the
// application publishes no monitoring data). The tree is drawn from the panel's own copy of the
// record's statistics block, taken on selection and on every statistics event for the record.
// On the "Statistics" page beside it, the charts of the record's statistics history, copied at
// the same moments; on the "Data Capture" page, for a writer or reader, the samples of its topic.
// Runs on the GTK main thread only; the callers hold the monitor's lock while records are read.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <memory>
#include <string>

#include "data_capture_page.h"
#include "data_reader_info.h"
#include "data_writer_info.h"
#include "domain_participant_info.h"
#include "statistics_charts.h"

class DetailInfo {
public:
    // A ROS 2 fact of the target as a row: its label, and its value (empty: no row).
    struct RosRow {
        const char *label = "";
        std::string value;
    };

    // Looks up the panel's widgets; throws std::runtime_error naming the first one missing.
    explicit DetailInfo(GtkBuilder *builder);
    // The widgets belong to the builder: nothing is released.
    ~DetailInfo() = default;
    DetailInfo(const DetailInfo &) = delete;
    DetailInfo &operator=(const DetailInfo &) = delete;

    // Makes the record the target and draws the panel from scratch, every row expanded.
    void set_target(DomainParticipantInfo *participant);
    void set_target(DataWriterInfo *writer);
    void set_target(DataReaderInfo *reader);
    // A ROS 2 node of the participant: the status text lists what the node offers, the rest is
    // the participant's.
    void set_target(DomainParticipantInfo *participant, const std::string &node_name);
    // Forgets the target, clears the tree and hides the page (the status text stays, hidden).
    void reset_target();
    // True exactly when record is the current target.
    bool is_target(const void *record) const;
    // True when the panel shows a ROS 2 node of this participant.
    bool shows_node_of(const DomainParticipantInfo *participant) const;
    // Forgets the target without touching the widgets.
    void target_finalize();

    // Writes the target's status text into the status buffer and, for a writer or reader, its
    // Matches section (hidden otherwise); nothing without a target.
    void update_status();
    // Marks the Matches section stale when the target is a writer or reader of topic_name: a
    // writer or reader of its topic came, changed or left. update_stale_matches rewrites it, once
    // for however many such changes came meanwhile.
    void refresh_matches(const char *topic_name);
    void update_stale_matches();
    // Shows the page and draws the statistics copy: every row inserted anew (rebuild) or the
    // existing rows updated in place.
    void update_tree(bool rebuild);

    // For the target only (std::runtime_error otherwise): the status text, then the tree.
    void update_desc(DomainParticipantInfo *participant);
    void update_desc(DataWriterInfo *writer);
    void update_desc(DataReaderInfo *reader);
    // For the target only (std::runtime_error otherwise): copies the record's statistics
    // block, then refreshes the tree.
    void update_stat(DomainParticipantInfo *participant);
    void update_stat(DataWriterInfo *writer);
    void update_stat(DataReaderInfo *reader);

private:
    enum TargetKind : uint32_t {
        TARGET_NONE = 0,
        TARGET_PARTICIPANT = 1,
        TARGET_DATA_WRITER = 2,
        TARGET_DATA_READER = 3,
    };

    // The statistics block of the target, of the type target_kind names.
    union StatisticsCopy {
        DDSMonitoring_SimpleDomainParticipantEntityStatistics participant;
        DDSMonitoring_SimpleDataWriterEntityStatistics writer;
        DDSMonitoring_SimpleDataReaderEntityStatistics reader;
    };

    void select(TargetKind kind, void *record);
    void update_matches();
    void draw_from_scratch();
    void redraw_tree();
    void refresh_statistics(bool received);
    void refresh_desc(const void *record, RosRow row);
    void require_target(const void *record) const;

    GtkWidget *detail_info_box;
    GtkTreeView *detail_info_tree;
    GtkTreeStore *detail_info_tree_store;
    GtkTextBuffer *status_info_buffer;
    GtkWidget *matches_info_view;
    GtkTextBuffer *matches_info_buffer;
    GtkWidget *data_capture_box;
    TargetKind target_kind = TARGET_NONE;
    void *target = nullptr;  // the selected record, not owned
    std::string target_node;  // the selected ROS 2 node of the target participant, or empty
    StatisticsCopy statistics{};
    bool statistics_received = false;  // the target's has_statistics, copied with the block
    RosRow ros_row;                    // the target's, copied on selection and on each of its changes
    bool matches_stale = false;        // refresh_matches since the section was last written
    std::unique_ptr<StatisticsCharts> charts;  // made after the panel's own widgets are found
    std::unique_ptr<DataCapturePage> capture;  // likewise
};
