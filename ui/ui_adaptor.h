// The monitor's client: its nine callbacks run on DDS listener threads and only add the record
// to one coalescing queue of record changes (RecordChanges). When the queue turns non-empty, one
// idle callback is scheduled on the GTK main loop; it applies the queued changes from each
// record's current state (information first, then description, then statistics) in slices of
// about 5 ms, returning to GTK between slices so that the window keeps painting.
#pragma once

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
