/*
 * Fills the detail panel for a selected participant, ROS 2 node, writer or reader: a status text,
 * a Matches text, a tree of statistics rows, the statistics charts and the data capture page.
 * set_target records the target's kind and record pointer and draws everything from scratch. Later
 * update_desc and update_stat calls must name that same record or throw; they refresh the tree in
 * place unless a row must appear or vanish, which rebuilds it. RowWriter lets one set of
 * write_rows functions both build the tree and update it, chosen by its rebuild flag. Texts that
 * come from the network pass through valid_utf8 before reaching GTK.
 */
#include "detail_info.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "builder_objects.h"
#include "matches_text.h"
#include "orrery_monitor.h"
#include "record_texts.h"
#include "ros_node_view.h"
#include "tree_rows.h"

namespace {

// A view without a buffer throws std::runtime_error with the given message, so the constructor
// fails rather than keeping a null buffer.
GtkTextBuffer *buffer_of(GtkTextView *view, const char *message) {
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(view);
    if (buffer == nullptr) throw std::runtime_error(message);
    return buffer;
}

// ---- Value texts ----

G_GNUC_PRINTF(1, 2) std::string format(const char *pattern, ...) {
    // G_GNUC_PRINTF(1, 2) has the compiler check the arguments against the pattern; vsnprintf
    // writes at most 95 characters and the terminator into the 96-byte array.
    char text[96];
    va_list args;
    va_start(args, pattern);
    vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

// The running value, and its change when there is one.
std::string u64_pair(const DDSMonitoring_Count64 &count) {
    // A value of 12 with change 3 reads "12 (+ 3)"; a zero change shows the value alone.
    if (count.change != 0) return format("%" PRIu64 " (+ %" PRIu64 ")", count.value, count.change);
    return format("%" PRIu64, count.value);
}

// The running value, and its change when it grew; a drop is not shown.
std::string i32_pair(int32_t value, int32_t change) {
    if (change > 0) return format("%d (+ %d)", value, change);
    return format("%d", value);
}

std::string i32_pair(const DDSMonitoring_Count32 &count) { return i32_pair(count.value, count.change); }

// 1 s and 250,000,000 ns give 1.25.
double seconds_of(const dds_Duration_t &duration) { return duration.sec + duration.nanosec / 1e9; }

std::string cpu_time(const DDSMonitoring_DurationPair &time) {
    double value = seconds_of(time.value);
    double change = seconds_of(time.change);
    // Three decimals each: a value of 2.5 s with a change of 0.1 s reads "2.500 sec (+ 0.100
    // sec)"; a change of zero or less shows the value alone.
    if (change > 0.0) return format("%.03lf sec (+ %.03lf sec)", value, change);
    return format("%.03lf sec", value);
}

// Decimal kilobytes with integer division: 1,999 bytes show as "1 KB", and anything under 1,000
// bytes as "0 KB".
std::string memory(uint64_t bytes) { return format("%" PRIu64 " KB", bytes / 1000); }

// The name of a sample-rejected reason, null for a number outside the four known ones.
const char *rejected_reason_name(int32_t reason) {
    switch (reason) {
    case 0: return "NOT_REJECTED";
    case 1: return "REJECTED_BY_INSTANCES_LIMIT";
    case 2: return "REJECTED_BY_SAMPLES_LIMIT";
    case 3: return "REJECTED_BY_SAMPLES_PER_INSTANCE_LIMIT";
    default: return nullptr;
    }
}

// ---- Status text ----

std::string participant_status(const DomainParticipantInfo *participant) {
    // Liveness is the only thing a participant's status reports.
    return participant->is_alive() ? "OK" : "Disposed";
}

// An empty list still gets its heading and "none", so each of the four sections appears for every
// node.
void append_interfaces(std::string &text, const char *heading, const std::vector<RosInterface> &interfaces) {
    text += std::string("\n") + heading + ":\n";
    if (interfaces.empty()) text += "  none\n";
    for (const RosInterface &interface : interfaces) text += "  " + interface.name + ": " + interface.type + "\n";
}

// A ROS 2 node: its name, its participant, and what it offers, from the participant's node list
// and the writers and readers discovery announced. Its texts come from the network.
std::string node_status(const DomainParticipantInfo &participant, const std::string &node_name) {
    std::string text = "ROS 2 node " + node_name + "\nof " + participant.name + "\n";
    const RosNodeEntry *node = node_shown_as(participant, node_name);
    const orrery_monitor *monitor = orrery_monitor_get_instance();
    // A node missing from the participant's list, or no monitor, leaves only the heading and
    // "Forgotten".
    if (node == nullptr || monitor == nullptr) return valid_utf8((text + "\nForgotten").c_str());
    // A node the list no longer holds is still described below, after this note.
    if (!node->alive) text += "\nDisposed: its participant's node list no longer holds it\n";
    RosNodeView view = ros_node_view(*monitor, *node);
    append_interfaces(text, "Publishers", view.interfaces.publishers);
    append_interfaces(text, "Subscribers", view.interfaces.subscribers);
    append_interfaces(text, "Services", view.interfaces.services);
    append_interfaces(text, "Clients", view.interfaces.clients);
    // The count of writers and readers not discovered yet appears only when it is nonzero.
    if (view.not_discovered != 0)
        text += "\n" + std::to_string(view.not_discovered) + " listed writers and readers not discovered yet\n";
    return valid_utf8(text.c_str());
}

// Writers and readers add their last validation message, which comes from the network.
std::string endpoint_status(const EntityInfo *endpoint) {
    std::string message = valid_utf8(endpoint->get_status_message().c_str());
    // Alive with no message reads "OK". A disposed endpoint puts "Disposed" above any message,
    // separated by a blank line.
    if (endpoint->is_alive()) return message.empty() ? "OK" : message;
    return message.empty() ? "Disposed" : "Disposed\n\n" + message;
}

// The Matches section of a writer or reader; empty without a monitor. Its texts come from the
// network.
template <typename Endpoint>
std::string matches_of(const void *record) {
    // The record is cast to Endpoint, so the caller must pass the type that matches target_kind.
    const orrery_monitor *monitor = orrery_monitor_get_instance();
    if (monitor == nullptr) return "";
    return valid_utf8(matches_text(*monitor, *static_cast<const Endpoint *>(record)).c_str());
}

// ---- Rows ----

// A participant's ROS 2 enclave, which comes from the network.
DetailInfo::RosRow ros_row_of(const DomainParticipantInfo &participant) {
    // The enclave is reduced to valid UTF-8 before it reaches the tree.
    return {"ROS 2 enclave", valid_utf8(participant.ros_enclave.c_str())};
}

template <typename Endpoint>
DetailInfo::RosRow ros_row_of(const Endpoint &endpoint) {
    // An empty hash gives an empty value, which update_tree skips, so the row does not appear for
    // that writer or reader.
    return {"ROS 2 type hash", endpoint.discovered.ros_type_hash};
}

// Until its first statistics sample an entity's block is all zeros, which would read as "sent
// nothing, matched nobody": applications without the monitoring agent never send one.
const char NO_STATISTICS_LABEL[] = "no statistics";
const char NO_STATISTICS_TEXT[] = "the application does not publish monitoring data";

// Writes one row: appended as a new last child (rebuild), or through update_row (refresh).
class RowWriter {
public:
    // rebuild is fixed for the writer's life, so one pass over write_rows either builds every row
    // or refreshes every row.
    RowWriter(GtkTreeStore *store, bool rebuild) : store_(store), rebuild_(rebuild) {}

    // The returned iterator lets a group row parent the rows written under it.
    GtkTreeIter write(GtkTreeIter *parent, const char *label, const std::string &value) const {
        GtkTreeIter row;
        if (rebuild_)
            insert_row(store_, parent, label, value.c_str(), &row);
        else
            update_row(store_, parent, label, value.c_str(), &row);
        return row;
    }

    // A group row sits at the top level with an empty value; its children are written with its
    // iterator.
    GtkTreeIter group(const char *label) const { return write(nullptr, label, ""); }

    // An unknown reason writes nothing, so a refresh keeps the row's previous text.
    void reason(GtkTreeIter *parent, int32_t reason) const {
        if (const char *name = rejected_reason_name(reason)) write(parent, "last_reason", name);
    }

private:
    GtkTreeStore *store_;
    bool rebuild_;
};

// The participant's block: four traffic counters at the top level, then CPU times and memory under
// a "process" group.
void write_rows(const RowWriter &rows, const DDSMonitoring_SimpleDomainParticipantEntityStatistics &stat) {
    rows.write(nullptr, "sent_sample_count", u64_pair(stat.sent_sample_count));
    rows.write(nullptr, "sent_sample_bytes", u64_pair(stat.sent_sample_bytes));
    rows.write(nullptr, "recv_sample_count", u64_pair(stat.recv_sample_count));
    rows.write(nullptr, "recv_sample_bytes", u64_pair(stat.recv_sample_bytes));
    GtkTreeIter process = rows.group("process");
    rows.write(&process, "user_cpu_time", cpu_time(stat.user_cpu_time));
    rows.write(&process, "kernel_cpu_time", cpu_time(stat.kernel_cpu_time));
    rows.write(&process, "total_memory_bytes", memory(stat.total_memory_bytes));
}

void write_rows(const RowWriter &rows, const DDSMonitoring_SimpleDataWriterEntityStatistics &stat) {
    rows.write(nullptr, "sent_sample_count", u64_pair(stat.sent_sample_count));
    rows.write(nullptr, "sent_sample_bytes", u64_pair(stat.sent_sample_bytes));
    rows.write(nullptr, "liveliness_lost_status", i32_pair(stat.liveliness_lost_status));
    rows.write(nullptr, "offered_deadline_missed_status", i32_pair(stat.offered_deadline_missed_status));

    // This status carries its own change beside the total, so the two-argument i32_pair is used.
    const DDSMonitoring_OfferedIncompatibleQos &incompatible = stat.offered_incompatible_qos_status;
    GtkTreeIter group = rows.group("offered_incompatible_qos_status");
    rows.write(&group, "total_count", i32_pair(incompatible.total_count, incompatible.total_count_change));
    rows.write(&group, "last_policy_id", format("%d", incompatible.last_policy_id));

    group = rows.group("publication_matched_status");
    rows.write(&group, "total_count", i32_pair(stat.publication_matched_status.total_count));
    rows.write(&group, "current_count", i32_pair(stat.publication_matched_status.current_count));
}

void write_rows(const RowWriter &rows, const DDSMonitoring_SimpleDataReaderEntityStatistics &stat) {
    rows.write(nullptr, "recv_sample_count", u64_pair(stat.recv_sample_count));
    rows.write(nullptr, "recv_sample_bytes", u64_pair(stat.recv_sample_bytes));

    // Like the incompatible-QoS statuses, sample_rejected_status carries its total's change beside
    // it.
    const DDSMonitoring_SampleRejected &rejected = stat.sample_rejected_status;
    GtkTreeIter group = rows.group("sample_rejected_status");
    rows.write(&group, "total_count", i32_pair(rejected.total_count, rejected.total_count_change));
    // Reason codes 0 to 3 get a "last_reason" row; any other code writes none.
    rows.reason(&group, rejected.last_reason);

    group = rows.group("liveliness_changed_status");
    rows.write(&group, "alive_count", i32_pair(stat.liveliness_changed_status.alive_count));
    rows.write(&group, "not_alive_count", i32_pair(stat.liveliness_changed_status.not_alive_count));

    group = rows.group("requested_deadline_missed_status");
    rows.write(&group, "total_count", i32_pair(stat.requested_deadline_missed_status));

    const DDSMonitoring_RequestedIncompatibleQos &incompatible = stat.requested_incompatible_qos_status;
    group = rows.group("requested_incompatible_qos_status");
    rows.write(&group, "total_count", i32_pair(incompatible.total_count, incompatible.total_count_change));
    rows.write(&group, "last_policy_id", format("%u", incompatible.last_policy_id));

    // The block carries no reason for lost samples: the group has its count only.
    group = rows.group("sample_lost_status");
    rows.write(&group, "total_count", i32_pair(stat.sample_lost_status.total_count));

    group = rows.group("subscription_matched_status");
    rows.write(&group, "total_count", i32_pair(stat.subscription_matched_status.total_count));
    rows.write(&group, "current_count", i32_pair(stat.subscription_matched_status.current_count));
}

}  // namespace

// status_view and capture_view are needed only for their buffers and are not kept. The capture
// page is made last because it takes the capture switch and buffer looked up here.
DetailInfo::DetailInfo(GtkBuilder *builder) {
    detail_info_box = GTK_WIDGET(
        builder_object(builder, "detail_info_box", GTK_TYPE_WIDGET, "Cannot get detail info page"));
    detail_info_tree = GTK_TREE_VIEW(builder_object(builder, "detail_info_tree", GTK_TYPE_TREE_VIEW,
                                                    "Cannot get detail info treeview object"));
    detail_info_tree_store = GTK_TREE_STORE(builder_object(builder, "detail_info_tree_store", GTK_TYPE_TREE_STORE,
                                                           "Cannot get detail info treeview store object"));
    GtkTextView *status_view = GTK_TEXT_VIEW(builder_object(builder, "status_info_textview", GTK_TYPE_TEXT_VIEW,
                                                            "Cannot get status info textview object"));
    status_info_buffer = buffer_of(status_view, "Cannot get status info buffer");
    matches_info_view = GTK_WIDGET(builder_object(builder, "matches_info_textview", GTK_TYPE_TEXT_VIEW,
                                                  "Cannot get matches info textview object"));
    matches_info_buffer = buffer_of(GTK_TEXT_VIEW(matches_info_view), "Cannot get matches info buffer");
    GtkTextView *capture_view = GTK_TEXT_VIEW(builder_object(builder, "data_capture_textview", GTK_TYPE_TEXT_VIEW,
                                                             "Cannot get data capture textview object"));
    data_capture_box = GTK_WIDGET(
        builder_object(builder, "data_capture_box", GTK_TYPE_WIDGET, "Cannot get data capture box object"));
    GtkTextBuffer *capture_buffer = buffer_of(capture_view, "Cannot get data capture buffer");
    GtkSwitch *capture_switch = GTK_SWITCH(builder_object(builder, "data_capture_switch", GTK_TYPE_SWITCH,
                                                          "Cannot get data capture switch object"));
    charts = std::make_unique<StatisticsCharts>(builder);
    capture = std::make_unique<DataCapturePage>(builder, capture_switch, capture_buffer);
}

// select drops any node name and ROS row before the participant's own are set. A participant has
// no capture, so clear() hides the capture page and ends any capture.
void DetailInfo::set_target(DomainParticipantInfo *participant) {
    select(TARGET_PARTICIPANT, participant);
    ros_row = ros_row_of(*participant);
    statistics.participant = participant->statistics;
    statistics_received = participant->has_statistics;
    draw_from_scratch();
    charts->show(*participant);
    capture->clear();
}

void DetailInfo::set_target(DomainParticipantInfo *participant, const std::string &node_name) {
    // set_target(participant) clears target_node through select, so the name is set afterwards and
    // the status drawn again to show the node text instead of the participant status.
    set_target(participant);
    target_node = node_name;
    update_status();
}

void DetailInfo::set_target(DataWriterInfo *writer) {
    select(TARGET_DATA_WRITER, writer);
    ros_row = ros_row_of(*writer);
    statistics.writer = writer->statistics;
    statistics_received = writer->has_statistics;
    draw_from_scratch();
    charts->show(*writer);
    // A writer selected again keeps its running capture, since the capture page only follows an
    // endpoint it already shows.
    capture->show(*writer);
}

void DetailInfo::set_target(DataReaderInfo *reader) {
    select(TARGET_DATA_READER, reader);
    ros_row = ros_row_of(*reader);
    statistics.reader = reader->statistics;
    statistics_received = reader->has_statistics;
    draw_from_scratch();
    charts->show(*reader);
    capture->show(*reader);
}

// target_finalize runs first, so update_matches sees TARGET_NONE and empties and hides the Matches
// view.
void DetailInfo::reset_target() {
    target_finalize();
    update_matches();
    charts->clear();
    capture->clear();
    gtk_tree_store_clear(detail_info_tree_store);
    gtk_widget_set_visible(data_capture_box, FALSE);
    gtk_widget_set_visible(detail_info_box, FALSE);
}

// A null record never counts as the target, even when no target is set and target is null.
bool DetailInfo::is_target(const void *record) const { return record != nullptr && record == target; }

bool DetailInfo::shows_node_of(const DomainParticipantInfo *participant) const {
    return is_target(participant) && !target_node.empty();
}

void DetailInfo::target_finalize() { select(TARGET_NONE, nullptr); }

void DetailInfo::update_status() {
    std::string text;
    switch (target_kind) {
    // With no target the status text and matches are left as they were.
    case TARGET_NONE: return;
    case TARGET_PARTICIPANT:
        text = target_node.empty() ? participant_status(static_cast<DomainParticipantInfo *>(target))
                                   : node_status(*static_cast<DomainParticipantInfo *>(target), target_node);
        break;
    case TARGET_DATA_WRITER: text = endpoint_status(static_cast<DataWriterInfo *>(target)); break;
    case TARGET_DATA_READER: text = endpoint_status(static_cast<DataReaderInfo *>(target)); break;
    }
    gtk_text_buffer_set_text(status_info_buffer, text.c_str(), static_cast<gint>(text.size()));
    // Matches are redrawn with every status change, which also clears matches_stale.
    update_matches();
}

void DetailInfo::update_matches() {
    std::string text = target_kind == TARGET_DATA_WRITER   ? matches_of<DataWriterInfo>(target)
                       : target_kind == TARGET_DATA_READER ? matches_of<DataReaderInfo>(target)
                                                           : "";
    gtk_text_buffer_set_text(matches_info_buffer, text.c_str(), static_cast<gint>(text.size()));
    // An empty text hides the view: always for participants and nodes, and for writers and readers
    // when there is no monitor.
    gtk_widget_set_visible(matches_info_view, !text.empty());
    matches_stale = false;
}

// Only marks the matches stale when the named topic is the target's; update_stale_matches redraws
// them later, so several changes to one topic cost one redraw.
void DetailInfo::refresh_matches(const char *topic_name) {
    const char *target_topic = target_kind == TARGET_DATA_WRITER   ? static_cast<DataWriterInfo *>(target)->topic_name
                               : target_kind == TARGET_DATA_READER ? static_cast<DataReaderInfo *>(target)->topic_name
                                                                   : nullptr;
    if (target_topic != nullptr && strcmp(target_topic, topic_name) == 0) matches_stale = true;
}

void DetailInfo::update_stale_matches() {
    if (matches_stale) update_matches();
}

void DetailInfo::update_tree(bool rebuild) {
    // The boxes are shown on every draw, undoing the hiding done by reset_target.
    gtk_widget_set_visible(data_capture_box, TRUE);
    gtk_widget_set_visible(detail_info_box, TRUE);
    RowWriter rows(detail_info_tree_store, rebuild);
    // The ROS 2 row, when it has a value, is written before anything else so that it stays the
    // first row.
    if (!ros_row.value.empty()) rows.write(nullptr, ros_row.label, ros_row.value);
    // Without a statistics sample only the explanatory row follows, instead of a block of zeros.
    if (target_kind != TARGET_NONE && !statistics_received) {
        rows.write(nullptr, NO_STATISTICS_LABEL, NO_STATISTICS_TEXT);
        return;
    }
    switch (target_kind) {
    case TARGET_NONE: break;
    case TARGET_PARTICIPANT: write_rows(rows, statistics.participant); break;
    case TARGET_DATA_WRITER: write_rows(rows, statistics.writer); break;
    case TARGET_DATA_READER: write_rows(rows, statistics.reader); break;
    }
}

void DetailInfo::update_desc(DomainParticipantInfo *participant) {
    refresh_desc(participant, ros_row_of(*participant));
}
void DetailInfo::update_desc(DataWriterInfo *writer) {
    refresh_desc(writer, ros_row_of(*writer));
    // follow lets the capture page stop a capture when the writer leaves, or allow one again when
    // it returns.
    capture->follow(*writer);
}
void DetailInfo::update_desc(DataReaderInfo *reader) {
    refresh_desc(reader, ros_row_of(*reader));
    capture->follow(*reader);
}

void DetailInfo::update_stat(DomainParticipantInfo *participant) {
    // Throws for any record other than the shown one, so callers must check is_target first.
    require_target(participant);
    statistics.participant = participant->statistics;
    refresh_statistics(participant->has_statistics);
    charts->show(*participant);
}

void DetailInfo::update_stat(DataWriterInfo *writer) {
    require_target(writer);
    statistics.writer = writer->statistics;
    refresh_statistics(writer->has_statistics);
    charts->show(*writer);
}

void DetailInfo::update_stat(DataReaderInfo *reader) {
    require_target(reader);
    statistics.reader = reader->statistics;
    refresh_statistics(reader->has_statistics);
    charts->show(*reader);
}

// Every target change drops the node name and the ROS row, so each set_target fills in its own.
void DetailInfo::select(TargetKind kind, void *record) {
    target_kind = kind;
    target = record;
    target_node.clear();
    ros_row = RosRow();
}

void DetailInfo::draw_from_scratch() {
    update_status();
    redraw_tree();
}

void DetailInfo::redraw_tree() {
    gtk_tree_store_clear(detail_info_tree_store);
    update_tree(true);
    gtk_tree_view_expand_all(detail_info_tree);
}

// The first statistics sample replaces the row saying that none came: the tree is drawn anew.
void DetailInfo::refresh_statistics(bool received) {
    // A first sample (received true, statistics_received false) rebuilds the tree to replace the
    // no-statistics row. Later samples update in place, and so does a drop back to none.
    bool first = received && !statistics_received;
    statistics_received = received;
    if (first)
        redraw_tree();
    else
        update_tree(false);
}

// A ROS 2 row that came or went draws the tree anew, so that it stays first.
void DetailInfo::refresh_desc(const void *record, RosRow row) {
    require_target(record);
    update_status();
    // True only when exactly one of the old and new values is empty; a value that changes to
    // another non-empty one updates in place.
    const bool row_came_or_went = row.value.empty() != ros_row.value.empty();
    ros_row = std::move(row);
    if (row_came_or_went)
        redraw_tree();
    else
        update_tree(false);
}

void DetailInfo::require_target(const void *record) const {
    // Updates meant for a record other than the one on display are rejected rather than drawn over
    // the current target.
    if (!is_target(record)) throw std::runtime_error("Received non-target entity info");
}
