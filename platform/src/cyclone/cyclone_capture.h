// A capture on Cyclone DDS: finds the discovered endpoint by its key, then reads its topic on
// the library's Cyclone participant. Decoded: the endpoint's type, resolved by type lookup on
// a lookup thread, then described as JSON; raw: a reader of the serialized type under the
// endpoint's type name, at once. The reader: BEST_EFFORT, VOLATILE, KEEP_LAST 1, in the
// requested partitions (or the endpoint's), with the requested time-based filter, accepting
// XCDR1 and XCDR2.
#pragma once

#include <dds/dds.h>

#include <memory>

#include "capture_report.h"
#include "capture_request.h"
#include "host_addresses.h"
#include "lookup_threads.h"
#include "transport.h"

namespace norvadds {

// Longest type lookup a request may ask for: shutdown waits for the lookups under way.
constexpr dds_duration_t kMaxTypeLookupTimeout = DDS_SECS(60);

// nullptr when a final state has been reported.
std::unique_ptr<TransportCapture> start_cyclone_capture(dds_entity_t cyclone_participant,
                                                        const CaptureRequest &request,
                                                        const std::shared_ptr<CaptureReport> &report,
                                                        const HostAddresses &addresses,
                                                        LookupThreads &lookup_threads);

}  // namespace norvadds
