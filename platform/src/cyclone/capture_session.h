// One capture's Cyclone DDS side: its topic and reader, from the moment they exist to stop, and
// the reader's listener, which takes each sample as its serialized bytes and hands it to the
// capture's report with its source timestamp and its writer's key. Shared by the capture's
// handle and a type lookup under way, so that either may end first: a reader made after stop
// is deleted at once.
#pragma once

#include <dds/dds.h>

#include <map>
#include <memory>
#include <mutex>

#include "capture_report.h"
#include "host_addresses.h"
#include "reader.h"
#include "separation_filter.h"

namespace norvadds {

class CaptureSession {
public:
    CaptureSession(std::shared_ptr<CaptureReport> report, const HostAddresses &addresses,
                   dds_duration_t minimum_separation);
    CaptureSession(const CaptureSession &) = delete;
    CaptureSession &operator=(const CaptureSession &) = delete;

    const std::shared_ptr<CaptureReport> report;

    // Takes over the topic and its reader (made without a listener), unless stopped: then it
    // deletes them and returns false.
    bool adopt(dds_entity_t topic, dds_entity_t reader);
    // Sets the reader's listener and takes what it holds already. Call once READING has been
    // reported, so that no sample comes before it.
    void listen();
    // Deletes the reader, then the topic. Cyclone waits for a listener call under way.
    void stop();

private:
    static void on_data_available(dds_entity_t reader, void *self);
    void take_all(dds_entity_t reader);
    void deliver(dds_entity_t reader, ddsi_serdata *sample, const dds_sample_info_t &info);
    InstanceKey writer_key(dds_entity_t reader, dds_instance_handle_t publication);

    const HostAddresses &addresses_;
    std::mutex entities_mutex_;
    bool stopped_ = false;
    dds_entity_t topic_ = 0, reader_ = 0;

    std::mutex take_mutex_;  // one take at a time; guards the members below
    SeparationFilter filter_;
    std::map<dds_instance_handle_t, InstanceKey> writer_keys_;
    std::vector<unsigned char> bytes_;
};

}  // namespace norvadds
