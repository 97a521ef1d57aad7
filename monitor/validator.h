// QoS compatibility (requested-versus-offered) and type checks (the monitoring agent's type
// hashes, and ROS 2's from discovery) between the writers and readers of one topic and type.
// Failures set sticky warning flags and a status report.
#pragma once

#include <norvadds/text_stream.h>

#include "data_reader_info.h"
#include "data_writer_info.h"

// Applies the seven RxO rules to one pair, appending one message per failed rule. True when
// every rule passes.
bool check_rxo_and_append_warning(DataWriterInfo &writer, DataReaderInfo &reader,
                                  text_stream *report);

class Validator {
public:
    // Checks one record against every live counterpart on its topic and type. True when
    // nothing failed (*report untouched); otherwise false and *report holds the report, which
    // the caller releases with free().
    static bool validate(DataWriterInfo *writer, char **report);
    static bool validate(DataReaderInfo *reader, char **report);
};

// Validates a live record; when it fails, stores its report as its status message and
// re-validates every live writer and reader on the same topic and type, calling the monitor
// listener's info-changed callback for each of them that fails. The caller holds the
// monitor's lock.
template <typename Record>
void validate_and_set_status(Record *record);
