#include "ui_adaptor.h"

#include <gtk/gtk.h>

#include <chrono>
#include <stdexcept>

#include "detail_info.h"
#include "entity_appearance.h"
#include "entity_tree.h"
#include "topic_tree.h"
#include "orrery_log.h"
#include "orrery_logger.h"
#include "qos_tree.h"
#include "record_changes.h"
#include "record_lock.h"
#include "record_sweep.h"
#include "ui.h"

namespace {

// How long one slice of the queue's drain may run.
const gint64 DRAIN_SLICE_US = 5000;
// Topics whose endpoints changed are analysed again once changes have paused for a moment (a
// burst of discovery is analysed once, after it), or at the latest a while after the first
// change (a domain that never rests is still analysed), a slice at a time: never a long stall.
const guint VERDICTS_PAUSE_MS = 250;
const gint64 VERDICTS_LATEST_US = 2000000;
const auto VERDICTS_SLICE = std::chrono::milliseconds(8);

RecordChanges &queued_changes() {
    static RecordChanges changes;
    return changes;
}

// Runs one update of a view; a missing row ends that change's steps with a warning, never the
// process or the main loop.
template <typename Update>
bool view_step(Update update) {
    try {
        update();
        return true;
    } catch (const std::exception &error) {
        ORRERY_LOG_WRITE(ORRERY_LOG.load(), ORRERY_LOG_WARN, "UI %s", error.what());
        return false;
    }
}

// The update that inserts a row writes no status and no fault colour; validation's change that
// would have refreshed a faulty record's new row may have been coalesced with it, so that row is
// refreshed at once.
// A ROS 2 node shown in the detail panel lists its writers and readers: one of them that came,
// changed or left rewrites it.
void refresh_node_shown(UI *, const DomainParticipantInfo *) {}
template <typename Endpoint>
void refresh_node_shown(UI *ui, const Endpoint *endpoint) {
    orrery_monitor *monitor = orrery_monitor_get_instance();
    if (monitor == nullptr) return;
    const DomainParticipantInfo *participant = monitor->participants.find(participant_key_of(endpoint->get_entity_key()));
    if (participant != nullptr && ui->detail_info->shows_node_of(participant)) ui->detail_info->update_status();
}

template <typename Record>
void apply_info(UI *ui, Record *record) {
    bool inserting = !record->in_tree;
    if (!view_step([&] { ui->entity_tree->update(record); })) return;
    bool inserted_faulty = inserting && record->in_tree && is_faulty(*record, ui->topic_verdicts);
    if (inserted_faulty && !view_step([&] { ui->entity_tree->update(record); })) return;
    if (ui->detail_info->is_target(record)) {
        ui->detail_info->update_desc(record);
        ui->detail_info->update_stat(record);
    }
    refresh_node_shown(ui, record);
}

void apply_description(UI *ui, DomainParticipantInfo *participant) {
    if (!view_step([&] { ui->entity_tree->update(participant); })) return;
    if (ui->qos_tree->is_target(participant)) ui->qos_tree->update_target(participant);
    if (ui->detail_info->is_target(participant)) ui->detail_info->update_desc(participant);
}

template <typename Endpoint>
void apply_description(UI *ui, Endpoint *endpoint) {
    if (ui->qos_tree->is_target(endpoint)) ui->qos_tree->update_target(endpoint);
    if (!view_step([&] { ui->entity_tree->update(endpoint); })) return;
    if (ui->detail_info->is_target(endpoint)) ui->detail_info->update_desc(endpoint);
}

template <typename Record>
void apply_statistics(UI *ui, Record *record) {
    if (!view_step([&] { ui->entity_tree->update_stat(record); })) return;
    if (ui->detail_info->is_target(record)) ui->detail_info->update_stat(record);
}

// The record left the monitor: the panes stop showing it and its row goes; the record is
// deleted once every view has let go of it.
template <typename Record>
void apply_removal(UI *ui, Record *record) {
    ui->forget(record);
    view_step([&] { ui->entity_tree->remove(record); });
}

template <typename Record>
void apply(UI *ui, Record *record, unsigned changes) {
    if (changes & RECORD_REMOVED) apply_removal(ui, record);
    if (changes & RECORD_INFO_CHANGED) apply_info(ui, record);
    if (changes & RECORD_DESCRIPTION_CHANGED) apply_description(ui, record);
    if (changes & RECORD_STATISTICS_CHANGED) apply_statistics(ui, record);
}

// The Topics view shows writers and readers, with their participant's name and host.
void apply_to_topics(UI *ui, DomainParticipantInfo *participant, unsigned changes) {
    if (changes & RECORD_REMOVED)
        ui->topic_tree->remove(*participant);
    else if (changes & (RECORD_INFO_CHANGED | RECORD_DESCRIPTION_CHANGED))
        view_step([&] { ui->topic_tree->update(*participant); });
}

template <typename Endpoint>
void apply_to_topics(UI *ui, Endpoint *endpoint, unsigned changes) {
    if (changes & RECORD_REMOVED)
        ui->topic_tree->remove(*endpoint);
    else if (changes & (RECORD_INFO_CHANGED | RECORD_DESCRIPTION_CHANGED))
        view_step([&] { ui->topic_tree->update(endpoint); });
}

// A writer or reader that came, changed or left changes its topic's verdicts and the Matches
// section of the one shown on its topic; one that leaves is forgotten before it is deleted.
template <typename Endpoint>
void topic_changed(UI *ui, const Endpoint *endpoint, unsigned changes) {
    if ((changes & (RECORD_INFO_CHANGED | RECORD_REMOVED)) == 0) return;
    ui->topic_verdicts.mark_stale(endpoint->topic_name);
    if (changes & RECORD_REMOVED) ui->topic_verdicts.forget(endpoint);
    ui->detail_info->refresh_matches(endpoint->topic_name);
}

template <typename Record>
void apply_everywhere(UI *ui, Record *record, unsigned changes) {
    apply(ui, record, changes);
    apply_to_topics(ui, record, changes);
}

void apply(UI *ui, const RecordChangeEntry &entry) {
    switch (entry.kind) {
    case RecordKind::participant:
        apply_everywhere(ui, static_cast<DomainParticipantInfo *>(entry.record), entry.changes);
        break;
    case RecordKind::writer:
        apply_everywhere(ui, static_cast<DataWriterInfo *>(entry.record), entry.changes);
        topic_changed(ui, static_cast<DataWriterInfo *>(entry.record), entry.changes);
        break;
    case RecordKind::reader:
        apply_everywhere(ui, static_cast<DataReaderInfo *>(entry.record), entry.changes);
        topic_changed(ui, static_cast<DataReaderInfo *>(entry.record), entry.changes);
        break;
    }
}

// True while the window's replay catches up after a jump: changes wait in the queue. Main
// thread only.
bool changes_held = false;
// The scheduled refresh of the topics' verdicts (0: none), and when the oldest change it waits
// for came. Main thread only.
guint verdicts_timer = 0;
gint64 verdicts_waiting_since_us = 0;

// The rows of the endpoints whose verdict changed follow it, and the Topics view's counts of the
// topics analysed again.
void apply_verdicts(UI *ui, const TopicVerdicts::Refreshed &refreshed) {
    for (const EntityInfo *endpoint : refreshed.endpoints) {
        ui->entity_tree->update_verdict(endpoint);
        ui->topic_tree->update_verdict(endpoint);
    }
    for (const std::string &topic_name : refreshed.topics) ui->topic_tree->refresh_counts(topic_name);
}

// Analyses the stale topics again, for one slice at most; runs again while some are left.
gboolean refresh_verdicts(gpointer) {
    UI *ui = UI::get_instance();
    orrery_monitor *monitor = orrery_monitor_get_instance();
    if (ui != nullptr && monitor != nullptr) {
        RecordLock lock;
        apply_verdicts(ui, ui->topic_verdicts.refresh(*monitor, std::chrono::steady_clock::now() + VERDICTS_SLICE));
        if (ui->topic_verdicts.has_stale()) return G_SOURCE_CONTINUE;
    }
    verdicts_timer = 0;
    return G_SOURCE_REMOVE;
}

// Called after each slice of changes: the refresh waits for the changes to pause, unless it has
// waited long enough.
void schedule_verdicts(UI *ui) {
    if (!ui->topic_verdicts.has_stale()) return;
    const gint64 now = g_get_monotonic_time();
    if (verdicts_timer == 0) {
        verdicts_waiting_since_us = now;
    } else {
        if (now - verdicts_waiting_since_us >= VERDICTS_LATEST_US) return;
        g_source_remove(verdicts_timer);
    }
    verdicts_timer = g_timeout_add(VERDICTS_PAUSE_MS, refresh_verdicts, nullptr);
}

// Applies queued changes until the queue is empty (true) or the time end is past (false).
// Without a window the changes are dropped. A removed record is deleted once applied. The
// Matches section is rewritten once a slice, however many endpoints of its topic changed; the
// topics' verdicts a while later (refresh_verdicts).
bool apply_queued_changes(gint64 end) {
    UI *ui = UI::get_instance();
    RecordLock lock;
    RecordChangeEntry entry;
    bool emptied = true;
    while (emptied && queued_changes().take(&entry)) {
        if (ui != nullptr) apply(ui, entry);
        if (entry.changes & RECORD_REMOVED) delete_removed_record(entry);
        emptied = g_get_monotonic_time() < end;
    }
    if (ui != nullptr) {
        ui->detail_info->update_stale_matches();
        schedule_verdicts(ui);
    }
    return emptied;
}

// One slice of the drain: changes are applied until the queue is empty or the slice's time is
// up; then the callback runs again once GTK has had its turn (it paints at a higher priority).
// While changes are held, it stops; their release applies them.
gboolean drain_changes(gpointer) {
    if (changes_held) return G_SOURCE_REMOVE;
    return apply_queued_changes(g_get_monotonic_time() + DRAIN_SLICE_US) ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

template <typename Record>
void queue_change(Record *record, unsigned change) {
    if (queued_changes().add(record, change)) g_idle_add(drain_changes, nullptr);
}

template <typename Record>
void queue_removal(Record *record) {
    if (queued_changes().remove(record)) g_idle_add(drain_changes, nullptr);
}

gboolean sweep_now(gpointer retention_seconds) {
    orrery_monitor *monitor = orrery_monitor_get_instance();
    if (monitor != nullptr)
        sweep_records(monitor, EntityInfo::Clock::now(), std::chrono::seconds(GPOINTER_TO_INT(retention_seconds)));
    return G_SOURCE_CONTINUE;
}

}  // namespace

void ui_adaptor_on_participant_info_changed(DomainParticipantInfo *participant) {
    queue_change(participant, RECORD_INFO_CHANGED);
}

void ui_adaptor_on_datawriter_info_changed(DataWriterInfo *writer) { queue_change(writer, RECORD_INFO_CHANGED); }

void ui_adaptor_on_datareader_info_changed(DataReaderInfo *reader) { queue_change(reader, RECORD_INFO_CHANGED); }

void ui_adaptor_on_participant_desc_changed(DomainParticipantInfo *participant) {
    queue_change(participant, RECORD_DESCRIPTION_CHANGED);
}

void ui_adaptor_on_datawriter_desc_changed(DataWriterInfo *writer) {
    queue_change(writer, RECORD_DESCRIPTION_CHANGED);
}

void ui_adaptor_on_datareader_desc_changed(DataReaderInfo *reader) {
    queue_change(reader, RECORD_DESCRIPTION_CHANGED);
}

void ui_adaptor_on_participant_stat_changed(DomainParticipantInfo *participant) {
    queue_change(participant, RECORD_STATISTICS_CHANGED);
}

void ui_adaptor_on_datawriter_stat_changed(DataWriterInfo *writer) {
    queue_change(writer, RECORD_STATISTICS_CHANGED);
}

void ui_adaptor_on_datareader_stat_changed(DataReaderInfo *reader) {
    queue_change(reader, RECORD_STATISTICS_CHANGED);
}

void ui_adaptor_on_participant_removed(DomainParticipantInfo *participant) { queue_removal(participant); }

void ui_adaptor_on_datawriter_removed(DataWriterInfo *writer) { queue_removal(writer); }

void ui_adaptor_on_datareader_removed(DataReaderInfo *reader) { queue_removal(reader); }

void ui_adaptor_hold_changes() { changes_held = true; }

void ui_adaptor_release_changes() {
    changes_held = false;
    apply_queued_changes(G_MAXINT64);
}

void ui_adaptor_start_sweeping(int32_t retention_seconds) {
    if (retention_seconds > 0) g_timeout_add_seconds(RECORD_SWEEP_INTERVAL.count(), sweep_now, GINT_TO_POINTER(retention_seconds));
}

void ui_adaptor_get_default_listener(orrery_monitor_listener *listener) {
    listener->on_participant_info_changed = ui_adaptor_on_participant_info_changed;
    listener->on_datawriter_info_changed = ui_adaptor_on_datawriter_info_changed;
    listener->on_datareader_info_changed = ui_adaptor_on_datareader_info_changed;
    listener->on_participant_desc_changed = ui_adaptor_on_participant_desc_changed;
    listener->on_datawriter_desc_changed = ui_adaptor_on_datawriter_desc_changed;
    listener->on_datareader_desc_changed = ui_adaptor_on_datareader_desc_changed;
    listener->on_participant_stat_changed = ui_adaptor_on_participant_stat_changed;
    listener->on_datawriter_stat_changed = ui_adaptor_on_datawriter_stat_changed;
    listener->on_datareader_stat_changed = ui_adaptor_on_datareader_stat_changed;
    listener->on_participant_removed = ui_adaptor_on_participant_removed;
    listener->on_datawriter_removed = ui_adaptor_on_datawriter_removed;
    listener->on_datareader_removed = ui_adaptor_on_datareader_removed;
}
