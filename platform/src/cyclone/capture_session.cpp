/*
 * Runs one capture's Cyclone DDS reader. adopt hands the session its topic and reader, listen
 * installs a data-available listener and drains what is already there, and stop deletes both. Each
 * sample taken passes the separation filter, is copied into a reused buffer, stamped with its
 * source time and writer key, and passed to the report.
 */
#include "capture_session.h"

#include "discovery_feed.h"
#include "library_log.h"
#include "take_serialized.h"

namespace norvadds {

namespace {

// Writers come and go; their keys are looked up again once this many are cached.
constexpr std::size_t kMaxWriterKeys = 1024;

// Negative times become {0, 0}; 1500000000 ns gives 1 s and 500000000 ns.
dds_Time_t to_time(dds_time_t nanoseconds) {
    if (nanoseconds < 0) return {0, 0};
    return {static_cast<int32_t>(nanoseconds / DDS_NSECS_IN_SEC),
            static_cast<uint32_t>(nanoseconds % DDS_NSECS_IN_SEC)};
}

}  // namespace

CaptureSession::CaptureSession(std::shared_ptr<CaptureReport> report, const HostAddresses &addresses,
                               dds_duration_t minimum_separation)
    : report(std::move(report)), addresses_(addresses), filter_(std::chrono::nanoseconds(minimum_separation)) {}

bool CaptureSession::adopt(dds_entity_t topic, dds_entity_t reader) {
    {
        std::lock_guard lock(entities_mutex_);
        // stopped_ is checked under the mutex stop() takes, so either stop() finds these entities
        // and deletes them or adopt deletes them itself; never both, never neither.
        if (!stopped_) {
            topic_ = topic;
            reader_ = reader;
            return true;
        }
    }
    dds_delete(reader);
    dds_delete(topic);
    return false;
}

void CaptureSession::listen() {
    dds_entity_t reader;
    {
        std::lock_guard lock(entities_mutex_);
        if (stopped_) return;
        reader = reader_;
    }
    // Samples that came before the listener was set raise no callback, so take_all drains them
    // once it is in place.
    dds_listener_t *listener = dds_create_listener(this);
    dds_lset_data_available(listener, &CaptureSession::on_data_available);
    const dds_return_t result = dds_set_listener(reader, listener);
    dds_delete_listener(listener);
    if (result == DDS_RETCODE_OK) take_all(reader);
}

void CaptureSession::stop() {
    dds_entity_t topic, reader;
    {
        std::lock_guard lock(entities_mutex_);
        stopped_ = true;
        topic = topic_;
        reader = reader_;
        // Zeroed so a second stop() deletes nothing; the entities are deleted outside the mutex.
        topic_ = reader_ = 0;
    }
    if (reader > 0) dds_delete(reader);
    if (topic > 0) dds_delete(topic);
}

void CaptureSession::on_data_available(dds_entity_t reader, void *self) {
    static_cast<CaptureSession *>(self)->take_all(reader);
}

void CaptureSession::take_all(dds_entity_t reader) {
    // take_mutex_ keeps the listener's thread and listen()'s first drain from taking at the same
    // time, and with that it also guards bytes_ and writer_keys_.
    std::lock_guard lock(take_mutex_);
    take_serialized(reader, [&](ddsi_serdata *sample, const dds_sample_info_t &info) { deliver(reader, sample, info); });
}

// A disposal or unregistration carries no sample; one the sertype could not keep whole (longer
// than it keeps) has no bytes and is dropped with a warning.
void CaptureSession::deliver(dds_entity_t reader, ddsi_serdata *sample, const dds_sample_info_t &info) {
    if (!info.valid_data || !filter_.pass(info.publication_handle, info.instance_handle)) return;
    const uint32_t size = ddsi_serdata_size(sample);
    if (size == 0) {
        NORVADDS_LOG(LOG_CORE_WARN, "norvadds: a captured sample dropped: too long to keep, or without its bytes");
        return;
    }
    // bytes_ is reused from sample to sample and stays valid only until report->sample returns, so
    // a listener must copy whatever it keeps.
    bytes_.resize(size);
    ddsi_serdata_to_ser(sample, 0, size, bytes_.data());
    dds_CaptureSample delivered = {};
    delivered.data = bytes_.data();
    delivered.size = size;
    delivered.source_timestamp = to_time(info.source_timestamp);
    const InstanceKey key = writer_key(reader, info.publication_handle);
    std::copy(key.begin(), key.end(), delivered.writer_key);
    report->sample(delivered);
}

// As its discovery sample's key gives it; all zero when the writer is no longer known.
InstanceKey CaptureSession::writer_key(dds_entity_t reader, dds_instance_handle_t publication) {
    // Cached per publication handle. When the cache reaches 1024 entries it is emptied whole
    // instead of trimmed, and later lookups ask the reader again.
    auto cached = writer_keys_.find(publication);
    if (cached != writer_keys_.end()) return cached->second;
    dds_builtintopic_endpoint_t *writer = dds_get_matched_publication_data(reader, publication);
    if (writer == nullptr) return InstanceKey{};
    InstanceKey key = endpoint_key(writer->key);
    dds_builtintopic_free_endpoint(writer);
    addresses_.apply(key.data());
    if (writer_keys_.size() >= kMaxWriterKeys) writer_keys_.clear();
    return writer_keys_[publication] = key;
}

}  // namespace norvadds
