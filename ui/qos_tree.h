// The QoS view: the policies of the entity selected in the entity tree, one top-level row per
// policy, its fields below it and the two halves of each duration below those. The view draws
// a private copy of the selected record's QoS (and a writer's or reader's partitions), taken on
// selection and again each time the entity's description changes. Everything here runs on the
// GTK main thread; the caller holds the record lock while the view copies from a record.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>

#include <norvadds/dds.h>

#include "data_reader_info.h"
#include "data_writer_info.h"
#include "domain_participant_info.h"

class QosTree {
public:
    enum TargetKind : uint8_t {
        TARGET_NONE = 0,
        TARGET_PARTICIPANT = 1,
        TARGET_DATA_WRITER = 2,
        TARGET_DATA_READER = 3,
    };

    // Takes the "qos_tree" view of the builder and its tree store; throws std::runtime_error
    // when either is missing.
    explicit QosTree(GtkBuilder *builder);
    ~QosTree();
    QosTree(const QosTree &) = delete;
    QosTree &operator=(const QosTree &) = delete;

    // Makes the record the target and draws its QoS into an emptied store, every row open and
    // scrolled to the top.
    void set_target(DomainParticipantInfo *participant);
    void set_target(DataWriterInfo *writer);
    void set_target(DataReaderInfo *reader);

    // Takes a fresh copy of the target's QoS and refreshes the rows in place: only changed
    // values are rewritten, and the rows the user collapsed and the scroll position stay. A
    // record that is not the target is ignored.
    void update_target(DomainParticipantInfo *participant);
    void update_target(DataWriterInfo *writer);
    void update_target(DataReaderInfo *reader);

    // Forgets the target and hides the view; the rows stay until the next set_target.
    void reset_target();

    // True exactly when record is the target (pointer identity).
    bool is_target(const void *record) const { return target_kind_ != TARGET_NONE && record == target_; }

    // Releases the held copy and leaves no target kind.
    void target_qos_finalize();

    // Shows the view and draws the held copy: rebuild inserts every row anew, otherwise the
    // existing rows are updated in place by label. The rows it adds are shown open.
    void update(bool rebuild);

private:
    template <typename Record>
    void set_target_record(Record *record, TargetKind kind);
    template <typename Record>
    void update_target_record(Record *record);
    void copy_qos(const DomainParticipantInfo *participant);
    void copy_qos(const DataWriterInfo *writer);
    void copy_qos(const DataReaderInfo *reader);

    GtkTreeView *tree_view_ = nullptr;
    GtkTreeStore *store_ = nullptr;
    uint8_t target_kind_ = TARGET_NONE;
    bool has_description_ = false;  // the target's flag when the copy was taken
    void *target_ = nullptr;        // identity and copy source only, never read while drawing
    union HeldQos {
        dds_DomainParticipantQos participant;
        dds_DataWriterQos writer;
        dds_DataReaderQos reader;
    } held_qos_{};  // valid exactly while target_kind_ is not TARGET_NONE
    MatchFacts held_match_;  // the partitions of a writer or reader target
};
