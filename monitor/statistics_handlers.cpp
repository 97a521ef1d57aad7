// Handlers of the periodic entity statistics: each sample replaces the statistics block of an
// existing record; statistics never create records.
#include "data_handlers.h"
#include "listener_calls.h"
#include "monitoring_take.h"

namespace {

// Looks up the record by the key in the sample's first bytes and replaces its statistics; an
// unknown key is dropped, so statistics arriving before discovery are not kept.
template <typename Record, typename Sample>
void apply_statistics(orrery_monitor *monitor, const EntityRegistry<Record> &registry,
                      const Sample *stat, bool reversed_key) {
    Record *record = registry.find(key_from_sample(stat, reversed_key));
    if (record == nullptr) return;
    // The update comes before the listener call, so the callback sees the new block.
    record->update(stat);
    call_stat_changed(monitor, record);
}

}  // namespace

void dp_stat_dr_on_data_available(const dds_DataReader *reader) {
    handle_monitoring_samples<DDSMonitoring_SimpleDomainParticipantEntityStatistics>(
        reader, [](orrery_monitor *monitor, const DDSMonitoring_SimpleDomainParticipantEntityStatistics *stat) {
            // Participant statistics carry their key in order; writer and reader statistics carry
            // the entity id reversed, hence true for those.
            apply_statistics(monitor, monitor->participants, stat, false);
        });
}

void dw_stat_dr_on_data_available(const dds_DataReader *reader) {
    handle_monitoring_samples<DDSMonitoring_SimpleDataWriterEntityStatistics>(
        reader, [](orrery_monitor *monitor, const DDSMonitoring_SimpleDataWriterEntityStatistics *stat) {
            apply_statistics(monitor, monitor->writers, stat, true);
        });
}

void dr_stat_dr_on_data_available(const dds_DataReader *reader) {
    handle_monitoring_samples<DDSMonitoring_SimpleDataReaderEntityStatistics>(
        reader, [](orrery_monitor *monitor, const DDSMonitoring_SimpleDataReaderEntityStatistics *stat) {
            apply_statistics(monitor, monitor->readers, stat, true);
        });
}
