/*
 * Implements the built-in reader. A transport pushes samples in through deliver, which deep-copies
 * each one into a FIFO queue under the reader's mutex and asks the dispatcher to run the listener.
 * The listener, or any caller, drains the queue through take, which hands ownership of the copies
 * to a dds_DataSeq loan and counts what was taken. call_listener runs the data-available callback
 * outside the mutex and repeats it while that count keeps rising. The C entry points look up a
 * live reader by handle under the shared lifetime lock and forward to these methods; return_loan
 * frees the lent copies.
 */
#include "reader.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

using norvadds::Reader;

// Reliability max blocking time of the built-in readers: 100,000,000 ns, that is 0.1 s.
constexpr uint32_t kBlockingTimeNanosec = 100000000;

// Wall-clock time split into whole seconds and the nanosecond remainder; for example 5,250,000,000
// ns since the epoch gives {5, 250000000}.
dds_Time_t now() {
    auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    auto nanosec = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    constexpr int64_t kPerSecond = 1000000000;
    return {static_cast<int32_t>(nanosec / kPerSecond), static_cast<uint32_t>(nanosec % kPerSecond)};
}

// The QoS of the built-in readers: reliable, transient-local, keep last 1, no limits.
dds_DataReaderQos default_reader_qos() {
    const dds_Duration_t infinite = {dds_DURATION_INFINITE_SEC, dds_DURATION_INFINITE_NSEC};
    dds_DataReaderQos qos = {};
    qos.durability.kind = dds_TRANSIENT_LOCAL_DURABILITY_QOS;
    qos.deadline.period = infinite;
    qos.liveliness = {dds_AUTOMATIC_LIVELINESS_QOS, infinite};
    qos.reliability = {dds_RELIABLE_RELIABILITY_QOS, {0, kBlockingTimeNanosec}};
    qos.destination_order.kind = dds_BY_RECEPTION_TIMESTAMP_DESTINATIONORDER_QOS;
    qos.history = {dds_KEEP_LAST_HISTORY_QOS, 1};
    qos.resource_limits = {dds_LENGTH_UNLIMITED, dds_LENGTH_UNLIMITED, dds_LENGTH_UNLIMITED};
    qos.ownership.kind = dds_SHARED_OWNERSHIP_QOS;
    qos.reader_data_lifecycle = {infinite, infinite};
    qos.representation = dds_DataRepresentationIdSeq_create(1);
    dds_DataRepresentationIdSeq_append(qos.representation, dds_XCDR_DATA_REPRESENTATION);
    qos.type_consistency.kind = dds_ALLOW_TYPE_COERCION;
    return qos;
}

// A NULL sample, which deliver queues for a sample without data, is reported as disposed with
// valid_data false. The reception time is reported as the source timestamp.
dds_SampleInfo info_for(const void *data, dds_Time_t reception_time) {
    dds_SampleInfo info = {};
    info.sample_state = dds_NOT_READ_SAMPLE_STATE;
    info.view_state = dds_NEW_VIEW_STATE;
    info.instance_state = data != nullptr ? dds_ALIVE_INSTANCE_STATE
                                          : dds_NOT_ALIVE_DISPOSED_INSTANCE_STATE;
    info.source_timestamp = reception_time;
    info.valid_data = data != nullptr;
    return info;
}

}  // namespace

_dds_DataReader::_dds_DataReader(const norvadds::SampleType &type,
                                 norvadds::Dispatcher &dispatcher)
    : Entity(entity_kind, this),
      type(type),
      dispatch(dispatcher.bind()),
      dispatcher_(dispatcher),
      qos_(default_reader_qos()) {}

_dds_DataReader::~_dds_DataReader() {
    // Only samples still queued are freed here; taken ones belong to the data sequences they were
    // lent to.
    for (QueuedSample &sample : queue_) type.destroy(sample.data);
    dds_DataReaderQos_finalize(&qos_);
}

dds_ReturnCode_t _dds_DataReader::deliver(const void *sample, const unsigned char key[16]) {
    QueuedSample queued = {nullptr, {}, now()};
    // The deep copy is made before taking the lock, so a slow clone does not hold up take. On
    // failure nothing is queued.
    if (sample != nullptr && (queued.data = type.clone(sample)) == nullptr)
        return dds_RETCODE_OUT_OF_RESOURCES;
    std::memcpy(queued.key.data(), key, queued.key.size());
    bool listening;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(queued);
        listening = on_data_available_ != nullptr;
    }
    // The dispatcher is notified after the lock is released, so mutex_ is not held while it runs.
    if (listening) dispatcher_.notify(*this);
    return dds_RETCODE_OK;
}

dds_ReturnCode_t _dds_DataReader::take(dds_DataSeq &data, dds_SampleInfoSeq &infos,
                                       int32_t max_samples) {
    // Zero and any value below dds_LENGTH_UNLIMITED are rejected. Sequences still holding a loan
    // must be returned first.
    if (max_samples == 0 || max_samples < dds_LENGTH_UNLIMITED) return dds_RETCODE_BAD_PARAMETER;
    if (data.on_loan() || infos.on_loan()) return dds_RETCODE_PRECONDITION_NOT_MET;
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return dds_RETCODE_NO_DATA;
    std::size_t count = queue_.size();
    // For example, 10 queued samples and max_samples 4 take the oldest 4 and leave 6 queued.
    if (max_samples != dds_LENGTH_UNLIMITED)
        count = std::min(count, static_cast<std::size_t>(max_samples));
    // Recording the type lets release_loan free these samples later with the matching layout.
    data.type = &type;
    data.samples.reserve(count);
    // Reserving first keeps the infos' instance handles valid, as each points into the key storage
    // appended beside it.
    infos.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const QueuedSample &sample = queue_.front();
        // Ownership of the copy moves to data; the queue entry is popped without destroying it.
        data.samples.push_back(sample.data);
        infos.append(info_for(sample.data, sample.reception_time), sample.key);
        queue_.pop_front();
    }
    // call_listener compares this counter to see whether the listener made progress.
    taken_count_ += count;
    return dds_RETCODE_OK;
}

dds_ReturnCode_t _dds_DataReader::get_qos(dds_DataReaderQos &qos) const {
    std::lock_guard lock(mutex_);
    // A deep copy: the caller gets its own representation sequence and must finalize it.
    return dds_DataReaderQos_copy(&qos, &qos_);
}

dds_ReturnCode_t _dds_DataReader::set_qos(const dds_DataReaderQos &qos) {
    dds_DataReaderQos copy;
    // The copy is made outside the lock. After the swap, copy holds the old QoS, whose
    // representation the finalize releases.
    dds_ReturnCode_t copied = dds_DataReaderQos_copy(&copy, &qos);
    if (copied != dds_RETCODE_OK) return copied;
    std::lock_guard lock(mutex_);
    std::swap(qos_, copy);
    return dds_DataReaderQos_finalize(&copy);
}

void _dds_DataReader::set_listener(const dds_DataReaderListener *listener, dds_StatusMask mask) {
    bool notify_now;
    {
        std::lock_guard lock(mutex_);
        on_data_available_ = listener != nullptr && (mask & dds_DATA_AVAILABLE_STATUS) != 0
                                 ? listener->on_data_available
                                 : nullptr;
        // Samples that arrived before a listener existed would otherwise wait for the next
        // delivery.
        notify_now = on_data_available_ != nullptr && !queue_.empty();
    }
    if (notify_now) dispatcher_.notify(*this);
}

// A listener that takes only part of what waits (the discovery handlers take at most eight)
// is called again at once while it keeps taking: samples left behind would otherwise wait for
// the next delivery, which may never come. A listener that took nothing is not called again
// until the next delivery, so it cannot spin.
void _dds_DataReader::call_listener() {
    for (;;) {
        dds_DataReaderListener_DataAvailableListener on_data_available;
        uint64_t taken_before;
        {
            std::lock_guard lock(mutex_);
            on_data_available = on_data_available_;
            taken_before = taken_count_;
        }
        if (on_data_available == nullptr) return;
        // Called without the lock held, so the listener can call take, which locks mutex_.
        on_data_available(this);
        std::lock_guard lock(mutex_);
        // Stops when the queue is empty, when the listener took nothing during this call, or when
        // the dispatcher is stopping.
        if (queue_.empty() || taken_count_ == taken_before || dispatcher_.stopping()) return;
    }
}

extern "C" {

const char *dds_DataReader_get_name(const dds_DataReader *handle) {
    // The shared lifetime lock is held while the reader is looked up and used.
    std::shared_lock lock(norvadds::lifetime_lock());
    Reader *reader = norvadds::find_live<Reader>(handle);
    return reader == nullptr ? nullptr : reader->type.reader_name;
}

dds_ReturnCode_t dds_DataReader_get_qos(const dds_DataReader *handle, dds_DataReaderQos *qos) {
    if (qos == nullptr) return dds_RETCODE_BAD_PARAMETER;
    std::shared_lock lock(norvadds::lifetime_lock());
    Reader *reader = norvadds::find_live<Reader>(handle);
    return reader == nullptr ? norvadds::missing_entity_error(handle) : reader->get_qos(*qos);
}

dds_ReturnCode_t dds_DataReader_set_qos(dds_DataReader *handle, const dds_DataReaderQos *qos) {
    if (qos == nullptr) return dds_RETCODE_BAD_PARAMETER;
    std::shared_lock lock(norvadds::lifetime_lock());
    Reader *reader = norvadds::find_live<Reader>(handle);
    return reader == nullptr ? norvadds::missing_entity_error(handle) : reader->set_qos(*qos);
}

dds_ReturnCode_t dds_DataReader_set_listener(dds_DataReader *handle,
                                             const dds_DataReaderListener *listener,
                                             dds_StatusMask mask) {
    std::shared_lock lock(norvadds::lifetime_lock());
    Reader *reader = norvadds::find_live<Reader>(handle);
    if (reader == nullptr) return norvadds::missing_entity_error(handle);
    reader->set_listener(listener, mask);
    return dds_RETCODE_OK;
}

// The readers hold every sample in every state, so any mask with a bit set selects them all.
dds_ReturnCode_t dds_DataReader_take(const dds_DataReader *handle, dds_DataSeq *data,
                                     dds_SampleInfoSeq *infos, int32_t max_samples,
                                     dds_SampleStateMask sample_states,
                                     dds_ViewStateMask view_states,
                                     dds_InstanceStateMask instance_states) {
    if (data == nullptr || infos == nullptr) return dds_RETCODE_BAD_PARAMETER;
    std::shared_lock lock(norvadds::lifetime_lock());
    Reader *reader = norvadds::find_live<Reader>(handle);
    if (reader == nullptr) return norvadds::missing_entity_error(handle);
    // Empty masks select nothing. The check comes after the lookup, so a missing reader still
    // reports its own error.
    if (sample_states == 0 || view_states == 0 || instance_states == 0)
        return dds_RETCODE_NO_DATA;
    return reader->take(*data, *infos, max_samples);
}

dds_ReturnCode_t dds_DataReader_return_loan(const dds_DataReader *handle, dds_DataSeq *data,
                                            dds_SampleInfoSeq *infos) {
    if (data == nullptr || infos == nullptr) return dds_RETCODE_BAD_PARAMETER;
    std::shared_lock lock(norvadds::lifetime_lock());
    if (norvadds::find_live<Reader>(handle) == nullptr)
        return norvadds::missing_entity_error(handle);
    // Frees the lent samples through the type recorded by take and empties both sequences, so they
    // can be passed to take again.
    data->release_loan();
    infos->clear();
    return dds_RETCODE_OK;
}

}  // extern "C"
