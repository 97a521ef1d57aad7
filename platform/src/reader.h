// A reader of the built-in subscriber: a FIFO queue of delivered samples (deep copies in the
// reader's layout), its QoS and its data-available listener.
#pragma once

#include <deque>
#include <mutex>

#include "dispatcher.h"
#include "entity.h"
#include "sample_types.h"
#include "sequences.h"

struct _dds_DataReader : norvadds::Entity {
    static constexpr norvadds::EntityKind entity_kind = norvadds::EntityKind::reader;

    _dds_DataReader(const norvadds::SampleType &type, norvadds::Dispatcher &dispatcher);
    ~_dds_DataReader();

    // Queues a deep copy of sample (NULL: a sample without data) and notifies the listener.
    dds_ReturnCode_t deliver(const void *sample, const unsigned char key[16]);
    dds_ReturnCode_t take(dds_DataSeq &data, dds_SampleInfoSeq &infos, int32_t max_samples);
    dds_ReturnCode_t get_qos(dds_DataReaderQos &qos) const;
    dds_ReturnCode_t set_qos(const dds_DataReaderQos &qos);
    // Installs the listener (NULL removes it); notifies at once when samples are waiting.
    void set_listener(const dds_DataReaderListener *listener, dds_StatusMask mask);
    // Runs on the reader's dispatch thread. Calls the listener again while it takes some but
    // not all of the waiting samples.
    void call_listener();

    const norvadds::SampleType &type;
    norvadds::DispatchBinding dispatch;

private:
    struct QueuedSample {
        void *data;
        norvadds::InstanceKey key;
        dds_Time_t reception_time;
    };

    norvadds::Dispatcher &dispatcher_;
    mutable std::mutex mutex_;
    std::deque<QueuedSample> queue_;
    uint64_t taken_count_ = 0;  // samples taken so far
    dds_DataReaderQos qos_;
    dds_DataReaderListener_DataAvailableListener on_data_available_ = nullptr;
};

namespace norvadds {
using Reader = _dds_DataReader;
}
