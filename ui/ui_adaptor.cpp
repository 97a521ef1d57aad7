#include "ui_adaptor.h"

#include <gtk/gtk.h>

#include <stdexcept>

#include "detail_info.h"
#include "entity_tree.h"
#include "orrery_log.h"
#include "orrery_logger.h"
#include "qos_tree.h"
#include "record_lock.h"
#include "ui.h"

namespace {

// Runs one entity-tree update; a missing row ends the idle callback's steps with a warning,
// never the process or the main loop.
template <typename Update>
bool entity_tree_step(Update update) {
    try {
        update();
        return true;
    } catch (const std::exception &error) {
        ORRERY_LOG_WRITE(ORRERY_LOG.load(), ORRERY_LOG_WARN, "UI %s", error.what());
        return false;
    }
}

template <typename Record>
gboolean on_info_changed(gpointer data) {
    auto *record = static_cast<Record *>(data);
    UI *ui = UI::get_instance();
    if (ui == nullptr) return G_SOURCE_REMOVE;
    RecordLock lock;
    if (!entity_tree_step([&] { ui->entity_tree->update(record); })) return G_SOURCE_REMOVE;
    if (ui->detail_info->is_target(record)) {
        ui->detail_info->update_desc(record);
        ui->detail_info->update_stat(record);
    }
    return G_SOURCE_REMOVE;
}

gboolean on_participant_desc_changed(gpointer data) {
    auto *participant = static_cast<DomainParticipantInfo *>(data);
    UI *ui = UI::get_instance();
    if (ui == nullptr) return G_SOURCE_REMOVE;
    RecordLock lock;
    if (!entity_tree_step([&] { ui->entity_tree->update(participant); })) return G_SOURCE_REMOVE;
    if (ui->qos_tree->is_target(participant)) ui->qos_tree->update_target(participant);
    if (ui->detail_info->is_target(participant)) ui->detail_info->update_desc(participant);
    return G_SOURCE_REMOVE;
}

template <typename Record>
gboolean on_endpoint_desc_changed(gpointer data) {
    auto *record = static_cast<Record *>(data);
    UI *ui = UI::get_instance();
    if (ui == nullptr) return G_SOURCE_REMOVE;
    RecordLock lock;
    if (ui->qos_tree->is_target(record)) ui->qos_tree->update_target(record);
    if (!entity_tree_step([&] { ui->entity_tree->update(record); })) return G_SOURCE_REMOVE;
    if (ui->detail_info->is_target(record)) ui->detail_info->update_desc(record);
    return G_SOURCE_REMOVE;
}

template <typename Record>
gboolean on_stat_changed(gpointer data) {
    auto *record = static_cast<Record *>(data);
    UI *ui = UI::get_instance();
    if (ui == nullptr) return G_SOURCE_REMOVE;
    RecordLock lock;
    if (!entity_tree_step([&] { ui->entity_tree->update_stat(record); })) return G_SOURCE_REMOVE;
    if (ui->detail_info->is_target(record)) ui->detail_info->update_stat(record);
    return G_SOURCE_REMOVE;
}

}  // namespace

void ui_adaptor_on_participant_info_changed(DomainParticipantInfo *participant) {
    g_idle_add(on_info_changed<DomainParticipantInfo>, participant);
}

void ui_adaptor_on_datawriter_info_changed(DataWriterInfo *writer) {
    g_idle_add(on_info_changed<DataWriterInfo>, writer);
}

void ui_adaptor_on_datareader_info_changed(DataReaderInfo *reader) {
    g_idle_add(on_info_changed<DataReaderInfo>, reader);
}

void ui_adaptor_on_participant_desc_changed(DomainParticipantInfo *participant) {
    g_idle_add(on_participant_desc_changed, participant);
}

void ui_adaptor_on_datawriter_desc_changed(DataWriterInfo *writer) {
    g_idle_add(on_endpoint_desc_changed<DataWriterInfo>, writer);
}

void ui_adaptor_on_datareader_desc_changed(DataReaderInfo *reader) {
    g_idle_add(on_endpoint_desc_changed<DataReaderInfo>, reader);
}

void ui_adaptor_on_participant_stat_changed(DomainParticipantInfo *participant) {
    g_idle_add(on_stat_changed<DomainParticipantInfo>, participant);
}

void ui_adaptor_on_datawriter_stat_changed(DataWriterInfo *writer) {
    g_idle_add(on_stat_changed<DataWriterInfo>, writer);
}

void ui_adaptor_on_datareader_stat_changed(DataReaderInfo *reader) {
    g_idle_add(on_stat_changed<DataReaderInfo>, reader);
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
}
