// Calls of the monitor listener's slots, one overload per record kind; a null slot is skipped
// (a removed record is then deleted).
#pragma once

#include "orrery_monitor.h"

// Overload resolution on the record's pointer type picks the participant, writer or reader slot;
// the info, desc and stat calls only pass the record along and never delete it.
inline void call_info_changed(orrery_monitor *monitor, DomainParticipantInfo *participant) {
    if (monitor->listener.on_participant_info_changed != nullptr)
        monitor->listener.on_participant_info_changed(participant);
}

inline void call_info_changed(orrery_monitor *monitor, DataWriterInfo *writer) {
    if (monitor->listener.on_datawriter_info_changed != nullptr)
        monitor->listener.on_datawriter_info_changed(writer);
}

inline void call_info_changed(orrery_monitor *monitor, DataReaderInfo *reader) {
    if (monitor->listener.on_datareader_info_changed != nullptr)
        monitor->listener.on_datareader_info_changed(reader);
}

// Same pattern for description samples: without a slot the call does nothing.
inline void call_desc_changed(orrery_monitor *monitor, DomainParticipantInfo *participant) {
    if (monitor->listener.on_participant_desc_changed != nullptr)
        monitor->listener.on_participant_desc_changed(participant);
}

inline void call_desc_changed(orrery_monitor *monitor, DataWriterInfo *writer) {
    if (monitor->listener.on_datawriter_desc_changed != nullptr)
        monitor->listener.on_datawriter_desc_changed(writer);
}

inline void call_desc_changed(orrery_monitor *monitor, DataReaderInfo *reader) {
    if (monitor->listener.on_datareader_desc_changed != nullptr)
        monitor->listener.on_datareader_desc_changed(reader);
}

// Same pattern for statistics samples; a missing slot leaves the record untouched.
inline void call_stat_changed(orrery_monitor *monitor, DomainParticipantInfo *participant) {
    if (monitor->listener.on_participant_stat_changed != nullptr)
        monitor->listener.on_participant_stat_changed(participant);
}

inline void call_stat_changed(orrery_monitor *monitor, DataWriterInfo *writer) {
    if (monitor->listener.on_datawriter_stat_changed != nullptr)
        monitor->listener.on_datawriter_stat_changed(writer);
}

inline void call_stat_changed(orrery_monitor *monitor, DataReaderInfo *reader) {
    if (monitor->listener.on_datareader_stat_changed != nullptr)
        monitor->listener.on_datareader_stat_changed(reader);
}

// Unlike the other calls, a removed record is no longer the monitor's: without a slot it is
// deleted here, with one it is handed to the listener and not deleted here, so the listener
// decides when it is freed.
inline void call_removed(orrery_monitor *monitor, DomainParticipantInfo *participant) {
    if (monitor->listener.on_participant_removed != nullptr)
        monitor->listener.on_participant_removed(participant);
    else
        delete participant;
}

// Writers follow the same rule: the caller must not use the pointer after this call.
inline void call_removed(orrery_monitor *monitor, DataWriterInfo *writer) {
    if (monitor->listener.on_datawriter_removed != nullptr)
        monitor->listener.on_datawriter_removed(writer);
    else
        delete writer;
}

// Readers likewise: after this call the record may already be freed.
inline void call_removed(orrery_monitor *monitor, DataReaderInfo *reader) {
    if (monitor->listener.on_datareader_removed != nullptr)
        monitor->listener.on_datareader_removed(reader);
    else
        delete reader;
}
