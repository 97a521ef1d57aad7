/*
 * Starts one capture of a discovered endpoint's topic and hands back a handle that shares a
 * CaptureSession with any type lookup it starts. The endpoint is found by its key and its names
 * and partitions go into ReaderSettings. A raw capture then makes a topic of the serialized type
 * and its reader at once. A decoded capture reports STARTING and moves the type lookup, the JSON
 * description and the topic onto a lookup thread. Both paths end in start_reading, which makes the
 * reader without a listener, lets the session adopt it, reports READING and only then calls
 * listen().
 */
#include "cyclone_capture.h"

#include <algorithm>
#include <string>
#include <vector>

#include "capture_session.h"
#include "discovered_endpoint.h"
#include "qos_conversion.h"
#include "serialized_sertype.h"
#include "type_description.h"

namespace norvadds {

namespace {

// The longest sample a raw capture keeps; a longer one is dropped with a warning.
constexpr size_t kRawSampleMax = 16u * 1024u * 1024u;

// The handle given back to the caller. Destroying it stops the session; a lookup thread still
// holding its own copy of the session finds it stopped when it tries to adopt a reader.
class CycloneCapture : public TransportCapture {
public:
    explicit CycloneCapture(std::shared_ptr<CaptureSession> session) : session_(std::move(session)) {}
    ~CycloneCapture() override { session_->stop(); }

private:
    const std::shared_ptr<CaptureSession> session_;
};

// Copied by value into the lookup thread's lambda, so it stays valid after the endpoint and the
// request are gone.
struct ReaderSettings {
    std::string topic_name;
    std::vector<std::string> partitions;  // empty: the default partition
    dds_duration_t minimum_separation;
};

// The caller owns the returned QoS and must delete it. A minimum separation of zero or less sets
// no time-based filter. Both XCDR1 and XCDR2 are listed, so the reader accepts either
// representation.
dds_qos_t *capture_reader_qos(const ReaderSettings &settings) {
    dds_qos_t *qos = dds_create_qos();
    dds_qset_reliability(qos, DDS_RELIABILITY_BEST_EFFORT, 0);
    dds_qset_durability(qos, DDS_DURABILITY_VOLATILE);
    dds_qset_history(qos, DDS_HISTORY_KEEP_LAST, 1);
    if (!settings.partitions.empty()) {
        // The pointers point into settings.partitions and are only used during the
        // dds_qset_partition call.
        std::vector<const char *> names;
        for (const std::string &name : settings.partitions) names.push_back(name.c_str());
        dds_qset_partition(qos, static_cast<uint32_t>(names.size()), names.data());
    }
    if (settings.minimum_separation > 0) dds_qset_time_based_filter(qos, settings.minimum_separation);
    const dds_data_representation_id_t representations[] = {DDS_DATA_REPRESENTATION_XCDR1,
                                                            DDS_DATA_REPRESENTATION_XCDR2};
    dds_qset_data_representation(qos, 2, representations);
    return qos;
}

// For example, "cannot create the topic" with topic Chatter gives: cannot create the topic
// "Chatter": followed by Cyclone's text for the return code.
std::string failure(const std::string &what, const std::string &topic_name, dds_return_t result) {
    return what + " \"" + topic_name + "\": " + dds_strretcode(result);
}

// The reader, without a listener, then adopted by the session: READING is reported before
// its first sample. false, with the failure reported, when it cannot be made.
bool start_reading(dds_entity_t cyclone_participant, dds_entity_t topic, const ReaderSettings &settings,
                   CaptureSession &session, const char *type_description) {
    dds_qos_t *qos = capture_reader_qos(settings);
    const dds_entity_t reader = dds_create_reader(cyclone_participant, topic, qos, nullptr);
    // The QoS is freed whether or not the reader was made.
    dds_delete_qos(qos);
    // Until adopt succeeds, this function owns the topic, so a failed reader deletes it here.
    if (reader < 0) {
        dds_delete(topic);
        session.report->state(dds_CAPTURE_FAILED, nullptr,
                              failure("cannot create a reader of", settings.topic_name, reader).c_str());
        return false;
    }
    // When the session has already stopped, adopt deletes both entities and nothing more is
    // reported, because the capture has ended.
    if (!session.adopt(topic, reader)) return false;
    // READING goes out before listen() sets the listener, so the report cannot see a sample before
    // this state.
    session.report->state(dds_CAPTURE_READING, type_description, nullptr);
    session.listen();
    return true;
}

void start_raw(dds_entity_t cyclone_participant, const DiscoveredEndpoint &endpoint, const ReaderSettings &settings,
               CaptureSession &session) {
    // Samples up to kRawSampleMax bytes are kept, and the type is keyed or not as the endpoint
    // was, since Cyclone matches only alike.
    ddsi_sertype *sertype = create_serialized_sertype(endpoint.type_name.c_str(), kRawSampleMax, endpoint.keyed);
    const dds_entity_t topic = dds_create_topic_sertype(cyclone_participant, settings.topic_name.c_str(), &sertype,
                                                        nullptr, nullptr, nullptr);
    if (topic < 0) {
        // If the topic cannot be made, the sertype's reference is dropped here.
        ddsi_sertype_unref(sertype);
        session.report->state(dds_CAPTURE_FAILED, nullptr,
                              failure("cannot create the topic", settings.topic_name, topic).c_str());
        return;
    }
    // The result is ignored: a failure has already been reported inside start_reading.
    start_reading(cyclone_participant, topic, settings, session, nullptr);
}

// On a lookup thread: the type resolved, described, and a topic of it made. Once the capture
// has stopped, nothing more is done and nothing is reported.
void look_up_and_read(dds_entity_t cyclone_participant, const dds_typeinfo_t &type_information,
                      dds_duration_t timeout, const ReaderSettings &settings, CaptureSession &session) {
    dds_topic_descriptor_t *descriptor = nullptr;
    // This blocks for at most timeout while the type is resolved.
    const dds_return_t resolved =
        dds_create_topic_descriptor(DDS_FIND_SCOPE_GLOBAL, cyclone_participant, &type_information, timeout, &descriptor);
    if (resolved == DDS_RETCODE_TIMEOUT) {
        // Integer division truncates. For example, 5,000,000,000 ns gives "5000 ms", and 1,500,000
        // ns gives "1 ms".
        const std::string reason = "the type of \"" + settings.topic_name + "\" was not resolved within " +
                                   std::to_string(timeout / DDS_NSECS_IN_MSEC) + " ms";
        session.report->state(dds_CAPTURE_TYPE_LOOKUP_TIMED_OUT, nullptr, reason.c_str());
        return;
    }
    if (resolved != DDS_RETCODE_OK) {
        session.report->state(dds_CAPTURE_FAILED, nullptr,
                              failure("cannot resolve the type of", settings.topic_name, resolved).c_str());
        return;
    }
    // Checked after resolution and before the description work, so a capture closed during the
    // wait reports nothing more.
    if (session.report->closed()) {
        dds_delete_topic_descriptor(descriptor);
        return;
    }
    const TypeDescription description = describe_type(cyclone_participant, type_information, timeout);
    // An empty JSON means the type cannot be described; description.reason says why.
    if (description.json.empty()) {
        dds_delete_topic_descriptor(descriptor);
        const std::string reason = "the type of \"" + settings.topic_name + "\" cannot be shown: " + description.reason;
        session.report->state(dds_CAPTURE_FAILED, nullptr, reason.c_str());
        return;
    }
    const dds_entity_t topic =
        dds_create_topic(cyclone_participant, descriptor, settings.topic_name.c_str(), nullptr, nullptr);
    // The descriptor is freed once the topic call returns, whether or not it succeeded.
    dds_delete_topic_descriptor(descriptor);
    if (topic < 0) {
        session.report->state(dds_CAPTURE_FAILED, nullptr,
                              failure("cannot create the topic", settings.topic_name, topic).c_str());
        return;
    }
    // The JSON description goes with the READING report.
    start_reading(cyclone_participant, topic, settings, session, description.json.c_str());
}

}  // namespace

std::unique_ptr<TransportCapture> start_cyclone_capture(dds_entity_t cyclone_participant,
                                                        const CaptureRequest &request,
                                                        const std::shared_ptr<CaptureReport> &report,
                                                        const HostAddresses &addresses,
                                                        LookupThreads &lookup_threads) {
    std::optional<DiscoveredEndpoint> endpoint = find_discovered_endpoint(
        cyclone_participant, request.endpoint_key, request.endpoint_is_writer, addresses);
    // An unknown endpoint is a final state, so no handle is returned.
    if (!endpoint) {
        report->state(dds_CAPTURE_ENDPOINT_UNKNOWN, nullptr,
                      request.endpoint_is_writer ? "no such writer is discovered" : "no such reader is discovered");
        return nullptr;
    }
    // The request's partitions are used when given; otherwise the endpoint's own partitions are
    // used.
    const ReaderSettings settings{endpoint->topic_name, request.partitions.value_or(endpoint->partitions),
                                  to_nanoseconds(request.minimum_separation)};
    auto session = std::make_shared<CaptureSession>(report, addresses, settings.minimum_separation);
    if (request.mode == dds_CAPTURE_RAW) {
        start_raw(cyclone_participant, *endpoint, settings, *session);
        // A handle is returned even when start_raw failed, because its failure has already been
        // reported.
        return std::make_unique<CycloneCapture>(session);
    }
    if (!endpoint->type_information) {
        const std::string reason = "the endpoint of \"" + endpoint->topic_name +
                                   "\" announced no type information; a raw capture shows its bytes";
        report->state(dds_CAPTURE_NO_TYPE_INFORMATION, nullptr, reason.c_str());
        return nullptr;
    }
    report->state(dds_CAPTURE_STARTING, nullptr, nullptr);
    // A request longer than the maximum is clamped. For example, 120 s becomes 60 s.
    const dds_duration_t timeout = std::min(to_nanoseconds(request.type_lookup_timeout), kMaxTypeLookupTimeout);
    // The unique_ptr becomes a shared_ptr with the same deleter, so the lambda can capture it by
    // copy. The type information is freed when the last copy goes.
    std::shared_ptr<dds_typeinfo_t> type_information(endpoint->type_information.release(), TypeInformationDeleter());
    // Everything is captured by value, so the lookup can outlive this call. The session copy keeps
    // the session alive until the lookup ends.
    lookup_threads.run([cyclone_participant, type_information, timeout, settings, session] {
        look_up_and_read(cyclone_participant, *type_information, timeout, settings, *session);
    });
    return std::make_unique<CycloneCapture>(session);
}

}  // namespace norvadds
