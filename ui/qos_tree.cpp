/*
 * Draws the QoS of one selected participant, writer or reader into a GTK tree store as rows of
 * policy, field and duration half. QosTree keeps a copy of the target's QoS in a union tagged by
 * target_kind_, plus a writer's or reader's MatchFacts, and draws only from that copy. set_target
 * finalizes any earlier copy, copies anew, clears the store and rebuilds; update_target recopies
 * and refreshes the rows in place by label. The write_* functions feed a RowWriter, which tracks
 * the last row written at each level so each row lands under its parent.
 */
#include "qos_tree.h"

#include <cstddef>
#include <stdexcept>
#include <string>

#include "qos_kind_names.h"
#include "tree_rows.h"

namespace {

// Stands in for a value that only the description carries, both as a policy row's value and as
// entity_factory's field.
const char *const UNKNOWN = "UNKNOWN";
// The nanoseconds of the DDS infinite duration as this view recognises them.
const uint32_t DURATION_INFINITE_NSEC = 0xffffffffu;

// Prints the seconds, or the constant's name when they equal dds_DURATION_INFINITE_SEC; for
// example 5 gives "5".
std::string duration_sec_text(int32_t sec) {
    return sec == dds_DURATION_INFINITE_SEC ? "DURATION_INFINITE_SEC" : std::to_string(sec);
}

std::string duration_nsec_text(uint32_t nanosec) {
    return nanosec == DURATION_INFINITE_NSEC ? "DURATION_INFINITE_NSEC" : std::to_string(nanosec);
}

// Used for depths and limits: dds_LENGTH_UNLIMITED prints as its name, any other count as decimal,
// so 10 gives "10".
std::string length_text(int32_t length) {
    return length == dds_LENGTH_UNLIMITED ? "LENGTH_UNLIMITED" : std::to_string(length);
}

// Any nonzero value reads true, not only 1.
const char *bool_text(dds_Boolean value) { return value != 0 ? "true" : "false"; }

// The octets up to the first zero, within the policy's capacity; the size field is not used.
std::string user_data_text(const dds_UserDataQosPolicy &user_data) {
    return valid_utf8(reinterpret_cast<const char *>(user_data.value), sizeof user_data.value);
}

// Writes the rows of one drawing in order. A row of level n goes under the row last written at
// level n - 1: a rebuild appends it, a refresh updates the row of the same label or appends one.
// A row appended is shown with its parents open. A refresh appends rows only under a row that
// had none (a policy whose fields come with the description), so rows the user collapsed stay so.
class RowWriter {
public:
    // rebuild picks insert_row over update_row for every row; has_description decides whether
    // described policies show fields or UNKNOWN.
    RowWriter(GtkTreeView *view, GtkTreeStore *store, bool rebuild, bool has_description)
        : view_(view), store_(store), rebuild_(rebuild), has_description_(has_description) {}

    void row(int level, const char *label, const char *value = nullptr) {
        // Level 0 rows go at the top; a deeper row's parent is the iterator stored at the level
        // above, so a parent must be written before its children in the same pass.
        GtkTreeIter *parent = level == 0 ? nullptr : &rows_[level - 1];
        bool appended = true;
        if (rebuild_)
            insert_row(store_, parent, label, value, &rows_[level]);
        else
            appended = update_row(store_, parent, label, value, &rows_[level]);
        // Only rows that were newly added are expanded to, so a refresh that merely rewrites a
        // value leaves the user's collapsed rows alone.
        if (appended) show_open_to(&rows_[level]);
    }
    void row(int level, const char *label, const std::string &value) { row(level, label, value.c_str()); }

    // A policy header: a level-0 row with no value, its fields written at level 1 next.
    void policy(const char *label) { row(0, label); }
    // A policy that only the description carries: until the description has arrived it reads
    // "UNKNOWN" and its fields are left out. True when the fields are to be written.
    bool described_policy(const char *label) {
        // Without the description the row's value is UNKNOWN and the caller returns before writing
        // children; with it the value is null and the fields follow.
        row(0, label, has_description_ ? nullptr : UNKNOWN);
        return has_description_;
    }
    // Lets a writer mark a single field UNKNOWN instead of the whole policy, as write_participant
    // does.
    bool has_description() const { return has_description_; }

private:
    void show_open_to(GtkTreeIter *row) {
        // Expanding needs a path, not an iterator; the path is freed once the view has opened the
        // row and its ancestors.
        GtkTreePath *path = gtk_tree_model_get_path(GTK_TREE_MODEL(store_), row);
        gtk_tree_view_expand_to_path(view_, path);
        gtk_tree_path_free(path);
    }

    GtkTreeView *view_;
    GtkTreeStore *store_;
    bool rebuild_;
    bool has_description_;
    // The last row written at each level; the levels used run from 0 to 2, the deepest being a
    // duration's halves under a field.
    GtkTreeIter rows_[3] = {};
};

// The label row has no value; its sec and nanosec rows go one level deeper, e.g. level 2 under a
// level-1 field.
void write_duration(RowWriter &rows, int level, const char *label, const dds_Duration_t &duration) {
    rows.row(level, label);
    rows.row(level + 1, "sec", duration_sec_text(duration.sec));
    rows.row(level + 1, "nanosec", duration_nsec_text(duration.nanosec));
}

// Policies shared by writers and readers.

void write_reliability(RowWriter &rows, const dds_ReliabilityQosPolicy &reliability) {
    rows.policy("reliability");
    rows.row(1, "kind", reliability_kind_name(reliability.kind));
    write_duration(rows, 1, "max_blocking_time", reliability.max_blocking_time);
}

void write_history(RowWriter &rows, const dds_HistoryQosPolicy &history) {
    // Returning here leaves history with no child rows; a refresh after the description arrives
    // appends kind and depth beneath it.
    if (!rows.described_policy("history")) return;
    rows.row(1, "kind", history_kind_name(history.kind));
    rows.row(1, "depth", length_text(history.depth));
}

void write_resource_limits(RowWriter &rows, const dds_ResourceLimitsQosPolicy &limits) {
    // Like history, resource_limits shows its three counts only once the description is held.
    if (!rows.described_policy("resource_limits")) return;
    rows.row(1, "max_samples", length_text(limits.max_samples));
    rows.row(1, "max_instances", length_text(limits.max_instances));
    rows.row(1, "max_samples_per_instance", length_text(limits.max_samples_per_instance));
}

void write_durability(RowWriter &rows, const dds_DurabilityQosPolicy &durability) {
    rows.policy("durability");
    rows.row(1, "kind", durability_kind_name(durability.kind));
}

void write_deadline(RowWriter &rows, const dds_DeadlineQosPolicy &deadline) {
    rows.policy("deadline");
    write_duration(rows, 1, "period", deadline.period);
}

void write_latency_budget(RowWriter &rows, const dds_LatencyBudgetQosPolicy &latency_budget) {
    rows.policy("latency_budget");
    write_duration(rows, 1, "duration", latency_budget.duration);
}

void write_liveliness(RowWriter &rows, const dds_LivelinessQosPolicy &liveliness) {
    rows.policy("liveliness");
    rows.row(1, "kind", liveliness_kind_name(liveliness.kind));
    write_duration(rows, 1, "lease_duration", liveliness.lease_duration);
}

void write_destination_order(RowWriter &rows, const dds_DestinationOrderQosPolicy &order) {
    rows.policy("destination_order");
    rows.row(1, "kind", destination_order_kind_name(order.kind));
}

void write_user_data(RowWriter &rows, const dds_UserDataQosPolicy &user_data) {
    rows.policy("user_data");
    rows.row(1, "value", user_data_text(user_data));
    rows.row(1, "size", std::to_string(user_data.size));
}

void write_ownership(RowWriter &rows, const dds_OwnershipQosPolicy &ownership) {
    rows.policy("ownership");
    rows.row(1, "kind", ownership_kind_name(ownership.kind));
}

// Writer-only policies.

// The cleanup delay is shown as its plain numbers, infinite or not.
void write_durability_service(RowWriter &rows, const dds_DurabilityServiceQosPolicy &service) {
    rows.policy("durability_service");
    rows.row(1, "service_cleanup_delay");
    rows.row(2, "sec", std::to_string(service.service_cleanup_delay.sec));
    rows.row(2, "nanosec", std::to_string(service.service_cleanup_delay.nanosec));
    rows.row(1, "history_kind", history_kind_name(service.history_kind));
    rows.row(1, "history_depth", length_text(service.history_depth));
    rows.row(1, "max_samples", length_text(service.max_samples));
    rows.row(1, "max_instances", length_text(service.max_instances));
    rows.row(1, "max_samples_per_instance", length_text(service.max_samples_per_instance));
}

void write_transport_priority(RowWriter &rows, const dds_TransportPriorityQosPolicy &priority) {
    if (!rows.described_policy("transport_priority")) return;
    rows.row(1, "value", std::to_string(priority.value));
}

void write_lifespan(RowWriter &rows, const dds_LifespanQosPolicy &lifespan) {
    rows.policy("lifespan");
    write_duration(rows, 1, "duration", lifespan.duration);
}

void write_ownership_strength(RowWriter &rows, const dds_OwnershipStrengthQosPolicy &strength) {
    rows.policy("ownership_strength");
    rows.row(1, "value", std::to_string(static_cast<uint32_t>(strength.value)));
}

void write_writer_data_lifecycle(RowWriter &rows, const dds_WriterDataLifecycleQosPolicy &lifecycle) {
    if (!rows.described_policy("writer_data_lifecycle")) return;
    rows.row(1, "autodispose_unregistered_instances",
             bool_text(lifecycle.autodispose_unregistered_instances));
}

// Reader-only policies.

void write_time_based_filter(RowWriter &rows, const dds_TimeBasedFilterQosPolicy &filter) {
    if (!rows.described_policy("time_based_filter")) return;
    write_duration(rows, 1, "minimum_separation", filter.minimum_separation);
}

void write_reader_data_lifecycle(RowWriter &rows, const dds_ReaderDataLifecycleQosPolicy &lifecycle) {
    if (!rows.described_policy("reader_data_lifecycle")) return;
    write_duration(rows, 1, "autopurge_nowriter_samples_delay", lifecycle.autopurge_nowriter_samples_delay);
    write_duration(rows, 1, "autopurge_disposed_samples_delay", lifecycle.autopurge_disposed_samples_delay);
}

void write_type_consistency(RowWriter &rows, const dds_TypeConsistencyEnforcementQosPolicy &consistency) {
    rows.policy("type_consistency");
    rows.row(1, "kind", type_consistency_kind_name(consistency.kind));
    rows.row(1, "ignore_sequence_bounds", bool_text(consistency.ignore_sequence_bounds));
    rows.row(1, "ignore_string_bounds", bool_text(consistency.ignore_string_bounds));
    rows.row(1, "ignore_member_names", bool_text(consistency.ignore_member_names));
    rows.row(1, "prevent_type_widening", bool_text(consistency.prevent_type_widening));
    rows.row(1, "force_type_validation", bool_text(consistency.force_type_validation));
}

// Publisher and subscriber policy, carried by discovery: the names quoted and joined, "" alone
// for the default partition, and how many the library did not keep.
void write_partition(RowWriter &rows, const MatchFacts &match) {
    std::string names;
    // Each name is made valid UTF-8 and quoted, the first without a leading comma: partitions a
    // and b give "a", "b".
    for (const std::string &name : match.partitions)
        names += (names.empty() ? "\"" : ", \"") + valid_utf8(name.c_str()) + "\"";
    // No partitions at all shows the empty name, written as two quote marks.
    if (names.empty()) names = "\"\"";
    // With 3 names dropped by the library the text ends " and 3 more not kept".
    if (match.partitions_omitted > 0)
        names += " and " + std::to_string(match.partitions_omitted) + " more not kept";
    rows.policy("partition");
    rows.row(1, "name", names);
}

// The three row lists, in display order: reliability, history and resource limits first.

// The label carries a "d" that the field's name lacks.
void write_participant(RowWriter &rows, const dds_DomainParticipantQos &qos) {
    write_user_data(rows, qos.user_data);
    rows.policy("entity_factory");
    // entity_factory is always written as a row; only its field falls back to UNKNOWN when there
    // is no description.
    rows.row(1, "autoenabled_created_entities",
             rows.has_description() ? bool_text(qos.entity_factory.autoenable_created_entities) : UNKNOWN);
}

// The call order is the row order on rebuild; a refresh finds rows by label under the same parent,
// so the repeated "kind" labels stay apart.
void write_writer(RowWriter &rows, const dds_DataWriterQos &qos, const MatchFacts &match) {
    write_reliability(rows, qos.reliability);
    write_history(rows, qos.history);
    write_resource_limits(rows, qos.resource_limits);
    write_durability(rows, qos.durability);
    write_durability_service(rows, qos.durability_service);
    write_deadline(rows, qos.deadline);
    write_latency_budget(rows, qos.latency_budget);
    write_liveliness(rows, qos.liveliness);
    write_destination_order(rows, qos.destination_order);
    write_transport_priority(rows, qos.transport_priority);
    write_lifespan(rows, qos.lifespan);
    write_user_data(rows, qos.user_data);
    write_ownership(rows, qos.ownership);
    write_ownership_strength(rows, qos.ownership_strength);
    write_writer_data_lifecycle(rows, qos.writer_data_lifecycle);
    write_partition(rows, match);
}

void write_reader(RowWriter &rows, const dds_DataReaderQos &qos, const MatchFacts &match) {
    write_reliability(rows, qos.reliability);
    write_history(rows, qos.history);
    write_resource_limits(rows, qos.resource_limits);
    write_durability(rows, qos.durability);
    write_deadline(rows, qos.deadline);
    write_latency_budget(rows, qos.latency_budget);
    write_liveliness(rows, qos.liveliness);
    write_destination_order(rows, qos.destination_order);
    write_user_data(rows, qos.user_data);
    write_ownership(rows, qos.ownership);
    write_time_based_filter(rows, qos.time_based_filter);
    write_reader_data_lifecycle(rows, qos.reader_data_lifecycle);
    write_type_consistency(rows, qos.type_consistency);
    write_partition(rows, match);
}

}  // namespace

QosTree::QosTree(GtkBuilder *builder) {
    // Both the view and its model must come from the builder; the store is reached through the
    // view's model rather than by its own id.
    GObject *view = gtk_builder_get_object(builder, "qos_tree");
    if (view == nullptr || !GTK_IS_TREE_VIEW(view))
        throw std::runtime_error("Cannot get qos treeview from builder");
    tree_view_ = GTK_TREE_VIEW(view);
    GtkTreeModel *model = gtk_tree_view_get_model(tree_view_);
    if (model == nullptr || !GTK_IS_TREE_STORE(model))
        throw std::runtime_error("Cannot get qos treeview store");
    store_ = GTK_TREE_STORE(model);
}

// Releases the held copy, if any; with TARGET_NONE nothing is freed.
QosTree::~QosTree() { target_qos_finalize(); }

void QosTree::set_target(DomainParticipantInfo *participant) {
    set_target_record(participant, TARGET_PARTICIPANT);
}
void QosTree::set_target(DataWriterInfo *writer) { set_target_record(writer, TARGET_DATA_WRITER); }
void QosTree::set_target(DataReaderInfo *reader) { set_target_record(reader, TARGET_DATA_READER); }

void QosTree::update_target(DomainParticipantInfo *participant) { update_target_record(participant); }
void QosTree::update_target(DataWriterInfo *writer) { update_target_record(writer); }
void QosTree::update_target(DataReaderInfo *reader) { update_target_record(reader); }

template <typename Record>
void QosTree::set_target_record(Record *record, TargetKind kind) {
    // Finalizing must come first, while target_kind_ still names the union member the old copy
    // lives in; only then is the new kind set.
    target_qos_finalize();
    target_kind_ = kind;
    has_description_ = record->has_description;
    target_ = record;
    copy_qos(record);
    // The store is emptied so that update(true) can insert every row anew without matching labels.
    gtk_tree_store_clear(store_);
    update(true);
    GtkAdjustment *scroll = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(tree_view_));
    gtk_adjustment_set_value(scroll, gtk_adjustment_get_lower(scroll));
}

// Only the target is refreshed: the rows in the store are its rows.
template <typename Record>
void QosTree::update_target_record(Record *record) {
    if (!is_target(record)) return;
    has_description_ = record->has_description;
    // target_qos_finalize sets the kind to TARGET_NONE, so the kind is saved first and restored
    // before copying; without that, update would draw nothing.
    uint8_t kind = target_kind_;
    target_qos_finalize();
    target_kind_ = kind;
    copy_qos(record);
    update(false);
}

void QosTree::copy_qos(const DomainParticipantInfo *participant) {
    // A participant has no partitions, so held_match_ is left as the earlier target's;
    // write_participant never reads it.
    dds_DomainParticipantQos_copy(&held_qos_.participant, &participant->qos);
}

void QosTree::copy_qos(const DataWriterInfo *writer) {
    dds_DataWriterQos_copy(&held_qos_.writer, &writer->qos);
    // The partitions come from discovery, not the QoS, so they are held next to the copy for
    // write_partition.
    held_match_ = writer->discovered.match;
}

void QosTree::copy_qos(const DataReaderInfo *reader) {
    dds_DataReaderQos_copy(&held_qos_.reader, &reader->qos);
    held_match_ = reader->discovered.match;
}

void QosTree::reset_target() {
    // Finalizing also sets TARGET_NONE, so is_target is false for every record until the next
    // set_target.
    target_qos_finalize();
    target_ = nullptr;
    gtk_widget_set_visible(GTK_WIDGET(tree_view_), FALSE);
}

void QosTree::target_qos_finalize() {
    // Only the member named by target_kind_ is released; TARGET_NONE matches no case, so a second
    // call frees nothing.
    switch (target_kind_) {
    case TARGET_PARTICIPANT:
        dds_DomainParticipantQos_finalize(&held_qos_.participant);
        break;
    case TARGET_DATA_WRITER:
        dds_DataWriterQos_finalize(&held_qos_.writer);
        break;
    case TARGET_DATA_READER:
        dds_DataReaderQos_finalize(&held_qos_.reader);
        break;
    }
    target_kind_ = TARGET_NONE;
}

void QosTree::update(bool rebuild) {
    gtk_widget_set_visible(GTK_WIDGET(tree_view_), TRUE);
    // A fresh RowWriter starts with no last-written rows; the drawing always begins at level 0.
    RowWriter rows(tree_view_, store_, rebuild, has_description_);
    // With TARGET_NONE the view is shown but no rows are written or changed.
    switch (target_kind_) {
    case TARGET_PARTICIPANT:
        write_participant(rows, held_qos_.participant);
        break;
    case TARGET_DATA_WRITER:
        write_writer(rows, held_qos_.writer, held_match_);
        break;
    case TARGET_DATA_READER:
        write_reader(rows, held_qos_.reader, held_match_);
        break;
    }
}
