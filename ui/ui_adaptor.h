// The monitor's client: its nine callbacks run on DDS listener threads and only add the record
// to one coalescing queue of record changes (RecordChanges). When the queue turns non-empty, one
// idle callback is scheduled on the GTK main loop; it applies the queued changes from each
// record's current state (information first, then description, then statistics) in slices of
// about 5 ms, returning to GTK between slices so that the window keeps painting. Records the
// retention sweep removes come through the same queue: the views forget them, then they are
// deleted.
#pragma once

#include <cstdint>

#include "orrery_monitor.h"

// Fills all nine slots of the table with the functions below.
void ui_adaptor_get_default_listener(orrery_monitor_listener *listener);

void ui_adaptor_on_participant_info_changed(DomainParticipantInfo *participant);
void ui_adaptor_on_datawriter_info_changed(DataWriterInfo *writer);
void ui_adaptor_on_datareader_info_changed(DataReaderInfo *reader);
void ui_adaptor_on_participant_desc_changed(DomainParticipantInfo *participant);
void ui_adaptor_on_datawriter_desc_changed(DataWriterInfo *writer);
void ui_adaptor_on_datareader_desc_changed(DataReaderInfo *reader);
void ui_adaptor_on_participant_stat_changed(DomainParticipantInfo *participant);
void ui_adaptor_on_datawriter_stat_changed(DataWriterInfo *writer);
void ui_adaptor_on_datareader_stat_changed(DataReaderInfo *reader);
void ui_adaptor_on_participant_removed(DomainParticipantInfo *participant);
void ui_adaptor_on_datawriter_removed(DataWriterInfo *writer);
void ui_adaptor_on_datareader_removed(DataReaderInfo *reader);

// While held, queued changes wait instead of being drained: the window's replay catching up
// after a jump shows its result in one go. Main thread only.
void ui_adaptor_hold_changes();
// Applies every change queued meanwhile at once, then drains as before.
void ui_adaptor_release_changes();

// Sweeps the monitor's records every few seconds from the main loop, removing those not alive
// for longer than retention_seconds; nothing for 0 (records are kept for ever).
void ui_adaptor_start_sweeping(int32_t retention_seconds);
