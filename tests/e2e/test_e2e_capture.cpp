// Captures of a real Cyclone DDS writer (capture_writer, of capture_reference::Reading) on
// loopback, through the DDS library on the cyclone transport: the endpoint found by the key its
// discovery sample gives it, its type resolved by type lookup and described as JSON, its
// samples' bytes delivered as it wrote them, the reader gone at stop; a writer that announces no
// type read raw; an unknown key; the time-based filter on a fast writer.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <list>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>
#include <norvadds/capture.h>
#include <norvadds/dds.h>

#include "capture_writer_output.h"
#include "cyclone_fixture.h"
#include "reference_types.h"
#include "sample_render.h"

namespace e2e {

namespace {

using Key = std::array<unsigned char, 16>;
using nlohmann::json;

// Topic that capture_writer is started on, and the only topic whose publications discovered_writer
// accepts.
const char *const kTopic = "capture/readings";

// Everything a capture's listener was told, and whether two calls ever overlapped.
class CaptureLog {
public:
    // One on_state call. A null description or reason is kept as nullopt, so a test can tell "none
    // given" apart from an empty string.
    struct State {
        dds_CaptureState state;
        std::optional<std::string> description, reason;
    };
    // One on_sample call. The bytes are copied into an owned vector, so the log's copy does not
    // depend on the library's buffer once the callback has returned.
    struct Sample {
        std::vector<uint8_t> bytes;
        dds_Time_t source_timestamp;
        Key writer_key;
    };

    // The log itself is the listener's context pointer, so it must outlive every capture it is
    // given to; new_log keeps logs in a std::list for that reason.
    dds_CaptureListener listener() { return {&CaptureLog::on_state, &CaptureLog::on_sample, this}; }

    // Returns a copy taken under the lock, so the test thread can index it while callbacks keep
    // appending.
    std::vector<State> states() const {
        std::lock_guard lock(mutex_);
        return states_;
    }
    std::vector<Sample> samples() const {
        std::lock_guard lock(mutex_);
        return samples_;
    }
    size_t sample_count() const {
        std::lock_guard lock(mutex_);
        return samples_.size();
    }
    // True once any recorded state equals the one asked for, whatever came before or after it.
    bool reached(dds_CaptureState state) const {
        std::lock_guard lock(mutex_);
        return std::any_of(states_.begin(), states_.end(), [&](const State &seen) { return seen.state == state; });
    }
    // Reads the atomic flag without the mutex, so it can be checked while callbacks are still
    // running.
    bool overlapped() const { return overlapped_; }

private:
    // Counts the calls under way: more than one at a time breaks the header's promise.
    struct InCall {
        // The post-increment yields the count before this call. The first call sees 0; a call
        // entering before another's destructor runs sees 1 and sets the flag. This happens before
        // the mutex is taken, so an overlap is caught even though the mutex would serialize the
        // bodies.
        explicit InCall(CaptureLog &log) : log(log) {
            if (log.in_call_++ != 0) log.overlapped_ = true;
        }
        ~InCall() { --log.in_call_; }
        CaptureLog &log;
    };

    // The context is the CaptureLog that listener() put in the listener's third field.
    static void on_state(void *context, dds_CaptureState state, const char *description, const char *reason) {
        auto &log = *static_cast<CaptureLog *>(context);
        InCall call(log);
        std::lock_guard lock(log.mutex_);
        log.states_.push_back({state, description ? std::optional<std::string>(description) : std::nullopt,
                               reason ? std::optional<std::string>(reason) : std::nullopt});
    }
    static void on_sample(void *context, const dds_CaptureSample *sample) {
        auto &log = *static_cast<CaptureLog *>(context);
        InCall call(log);
        // The bytes are copied before the lock is taken, so the copy runs outside the mutex.
        Sample kept{std::vector<uint8_t>(sample->data, sample->data + sample->size), sample->source_timestamp, {}};
        std::copy(std::begin(sample->writer_key), std::end(sample->writer_key), kept.writer_key.begin());
        std::lock_guard lock(log.mutex_);
        log.samples_.push_back(std::move(kept));
    }

    mutable std::mutex mutex_;
    std::vector<State> states_;
    std::vector<Sample> samples_;
    // Atomic because the callbacks may run on library threads while the test thread reads
    // overlapped().
    std::atomic<int> in_call_{0};
    std::atomic<bool> overlapped_{false};
};

// capture_reference::Reading as the description should give it.
const json kReadingDescription = json::parse(R"({
  "kind": "structure", "name": "capture_reference::Reading", "extensibility": "final", "members": [
    {"name": "id", "id": 0, "key": true, "type": {"kind": "int32"}},
    {"name": "mark", "id": 1, "key": false, "type": {"kind": "char"}},
    {"name": "position", "id": 2, "key": false, "type": {"kind": "structure", "name": "capture_reference::Point",
      "extensibility": "final", "members": [
        {"name": "x", "id": 0, "key": false, "type": {"kind": "float64"}},
        {"name": "y", "id": 1, "key": false, "type": {"kind": "float64"}}]}},
    {"name": "track", "id": 3, "key": false, "type": {"kind": "sequence", "bound": 0, "element": {
      "kind": "structure", "name": "capture_reference::Point", "extensibility": "final", "members": [
        {"name": "x", "id": 0, "key": false, "type": {"kind": "float64"}},
        {"name": "y", "id": 1, "key": false, "type": {"kind": "float64"}}]}}},
    {"name": "label", "id": 4, "key": false, "type": {"kind": "string", "bound": 0}},
    {"name": "color", "id": 5, "key": false, "type": {"kind": "enumeration", "name": "capture_reference::Color",
      "bit_bound": 32, "enumerators": [{"name": "RED", "value": 0}, {"name": "GREEN", "value": 1},
                                       {"name": "BLUE", "value": 2}]}},
    {"name": "stamp", "id": 6, "key": false, "type": {"kind": "int64"}},
    {"name": "counter", "id": 7, "key": false, "type": {"kind": "uint64"}},
    {"name": "ratio", "id": 8, "key": false, "type": {"kind": "float32"}},
    {"name": "payload", "id": 9, "key": false, "type": {"kind": "sequence", "bound": 0, "element": {"kind": "octet"}}},
    {"name": "grid", "id": 10, "key": false, "type": {"kind": "array", "dimensions": [2, 3],
      "element": {"kind": "int16"}}},
    {"name": "ok", "id": 11, "key": false, "type": {"kind": "boolean"}}]})");

}  // namespace

// Keeps every capture it started until the test stops it, and a log per capture that lives as long
// as the fixture.
class CaptureTest : public CycloneMonitorTest {
protected:
    // Captures the test left running are stopped here, before the base fixture's tear-down and
    // while logs_ (a member) still exists for their listeners.
    void TearDown() override {
        for (dds_Capture *capture : captures_) dds_Capture_stop(capture);
        CycloneMonitorTest::TearDown();
    }

    // Starts capture_writer under name and returns its key as the library's discovery gives
    // it, once discovered.
    Key start_writer(const std::string &name, const std::string &rate, const std::vector<std::string> &options = {}) {
        // Writer arguments are the domain, topic, rate in Hz and a sample count, followed by any
        // extra options.
        std::vector<std::string> argv = {CAPTURE_WRITER_EXE, std::to_string(domain_id), kTopic, rate, "0"};
        argv.insert(argv.end(), options.begin(), options.end());
        spawn(name, argv);
        std::optional<Key> key;
        // Polls until a publication of kTopic is taken. On timeout the EXPECT fails but the test
        // goes on with a default Key, so the failure shows up in the later checks too.
        EXPECT_TRUE(wait_until([&] { return (key = discovered_writer()).has_value(); }))
            << "the library did not discover the writer of " << kTopic;
        return key.value_or(Key{});
    }

    // The key of the first writer of kTopic the library's publications reader delivers.
    std::optional<Key> discovered_writer() {
        // Publications come from the library participant's built-in publications reader, so the
        // key is the one the library itself knows the writer by.
        dds_Subscriber *subscriber = dds_DomainParticipant_get_builtin_subscriber(library_participant);
        const dds_DataReader *reader =
            dds_Subscriber_get_contained_datareader_by_name(subscriber, dds_BUILTIN_PUBLICATIONS_READER);
        dds_DataSeq *data = dds_DataSeq_create(16);
        dds_SampleInfoSeq *infos = dds_SampleInfoSeq_create(16);
        std::optional<Key> key;
        // Takes up to 16 samples per call until a key is found or take stops returning OK. Take
        // removes the samples, so publications consumed by one call are not seen by the next.
        while (!key && dds_DataReader_take(reader, data, infos, 16, dds_ANY_SAMPLE_STATE, dds_ANY_VIEW_STATE,
                                           dds_ANY_INSTANCE_STATE) == dds_RETCODE_OK) {
            // The batch is not cut short once a match is found, so with several matches in one
            // batch the last one's key is kept.
            for (uint32_t i = 0; i < dds_DataSeq_length(data); ++i) {
                const dds_SampleInfo &info = *dds_SampleInfoSeq_get(infos, i);
                const auto *sample = static_cast<const dds_PublicationBuiltinTopicData *>(dds_DataSeq_get(data, i));
                // Samples without valid data and publications on other topics are skipped.
                if (!info.valid_data || std::strcmp(sample->topic_name, kTopic) != 0) continue;
                key.emplace();
                // The key is the first 16 bytes of the sample info's instance handle.
                std::memcpy(key->data(), info.instance_handle, 16);
            }
            // The loan is returned after every take, found or not, before the sequences are reused
            // or deleted.
            dds_DataReader_return_loan(reader, data, infos);
        }
        dds_DataSeq_delete(data);
        dds_SampleInfoSeq_delete(infos);
        return key;
    }

    // Defaults are no minimum separation and a 10 s type-lookup timeout. The returned capture is
    // recorded so TearDown stops it if the test does not.
    dds_Capture *start_capture(const Key &key, dds_CaptureMode mode, CaptureLog &log,
                               dds_Duration_t minimum_separation = {0, 0}, dds_Duration_t type_lookup_timeout = {10, 0}) {
        dds_CaptureRequest request = {};
        std::copy(key.begin(), key.end(), request.endpoint_key);
        // Set because keys passed here always come from the publications reader.
        request.endpoint_is_writer = 1;
        request.mode = mode;
        request.minimum_separation = minimum_separation;
        request.type_lookup_timeout = type_lookup_timeout;
        const dds_CaptureListener listener = log.listener();
        dds_Capture *capture = dds_DomainParticipant_start_capture(library_participant, &request, &listener);
        EXPECT_NE(capture, nullptr);
        captures_.push_back(capture);
        return capture;
    }

    void stop_capture(dds_Capture *capture) {
        dds_Capture_stop(capture);
        // Removed from captures_ so TearDown does not stop it a second time.
        captures_.erase(std::find(captures_.begin(), captures_.end(), capture));
    }

    // Reads the output file named after the spawned process's name, in the fixture's directory.
    WriterOutput writer_output(const std::string &name) const { return read_writer_output(dir.path() + "/" + name + ".out"); }

    // Each captured sample, decoded, must be one the writer printed, from the writer asked for.
    void expect_samples_written(const std::vector<CaptureLog::Sample> &samples, const Key &writer, const std::string &name) {
        const WriterOutput written = writer_output(name);
        // A set of the printed samples: a captured sample must equal one of them, and identical
        // printed samples collapse into one entry.
        const std::set<json> printed(written.samples.begin(), written.samples.end());
        for (const CaptureLog::Sample &sample : samples) {
            const capture::DecodedSample decoded =
                capture::decode_sample(*capture::reading_type(), sample.bytes.data(), sample.bytes.size());
            ASSERT_EQ(decoded.error, "");
            // Dumped and re-parsed so the comparison is between nlohmann values, the same kind the
            // writer's printed samples are.
            const json values = json::parse(capture::render_json(decoded.root).dump());
            EXPECT_EQ(printed.count(values), 1u) << values.dump();
            EXPECT_EQ(sample.writer_key, writer);
            // Only checks that the library passed on a timestamp with a positive seconds part.
            EXPECT_GT(sample.source_timestamp.sec, 0);
        }
    }

    // A log that outlives every capture of the test (they are stopped at tear-down).
    CaptureLog &new_log() { return logs_.emplace_back(); }

private:
    std::list<CaptureLog> logs_;
    std::vector<dds_Capture *> captures_;
};

TEST_F(CaptureTest, DecodedCaptureDescribesTheTypeDeliversTheWritersSamplesAndGoesAtStop) {
    create_library_participant();
    const Key writer = start_writer("writer", "20");
    CaptureLog &log = new_log();
    dds_Capture *capture = start_capture(writer, dds_CAPTURE_DECODED, log);
    // Once READING is recorded there must be exactly two states: STARTING, then READING carrying
    // the type description.
    ASSERT_TRUE(wait_until([&] { return log.reached(dds_CAPTURE_READING); }));
    const std::vector<CaptureLog::State> states = log.states();
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].state, dds_CAPTURE_STARTING);
    ASSERT_TRUE(states[1].description.has_value());
    // Compared as parsed JSON, so key order and whitespace in the library's text do not matter.
    EXPECT_EQ(json::parse(*states[1].description), kReadingDescription) << *states[1].description;

    ASSERT_TRUE(wait_until([&] { return log.sample_count() >= 5; })) << "no samples came";
    expect_samples_written(log.samples(), writer, "writer");
    // The writer prints its publication-matched count. The last count is 1 while the capture's
    // reader exists.
    ASSERT_TRUE(wait_until([&] { return !writer_output("writer").matched.empty(); }));
    EXPECT_EQ(writer_output("writer").matched.back(), 1);

    stop_capture(capture);
    // After stop, the writer's last matched count must drop to 0, showing the capture's reader was
    // deleted.
    EXPECT_TRUE(wait_until([&] { return writer_output("writer").matched.back() == 0; }))
        << "the writer still matches the capture's reader after stop";
    EXPECT_FALSE(log.overlapped());
}

TEST_F(CaptureTest, WriterWithoutTypeInformationIsCapturedRaw) {
    create_library_participant();
    const Key writer = start_writer("untyped", "20", {"--no-type-info"});
    CaptureLog &decoded = new_log();
    dds_Capture *refused = start_capture(writer, dds_CAPTURE_DECODED, decoded);
    // Checked with no wait: in decoded mode the NO_TYPE_INFORMATION state must already be in the
    // log when start returns.
    ASSERT_EQ(decoded.states().size(), 1u) << "the final state comes before start returns";
    EXPECT_EQ(decoded.states()[0].state, dds_CAPTURE_NO_TYPE_INFORMATION);
    EXPECT_TRUE(decoded.states()[0].reason.has_value());
    stop_capture(refused);

    CaptureLog &raw = new_log();
    start_capture(writer, dds_CAPTURE_RAW, raw);
    // Raw mode needs no type lookup, so its first state is READING at once, with no STARTING state
    // and no description.
    ASSERT_FALSE(raw.states().empty());
    EXPECT_EQ(raw.states()[0].state, dds_CAPTURE_READING);
    EXPECT_FALSE(raw.states()[0].description.has_value());
    ASSERT_TRUE(wait_until([&] { return raw.sample_count() >= 3; })) << "no raw samples came";
    expect_samples_written(raw.samples(), writer, "untyped");
}

TEST_F(CaptureTest, UnknownEndpointIsReportedBeforeStartReturns) {
    create_library_participant();
    Key nobody;
    // No writer is started in this test, so this key names no endpoint the library has discovered.
    nobody.fill(0x5a);
    for (dds_CaptureMode mode : {dds_CAPTURE_DECODED, dds_CAPTURE_RAW}) {
        CaptureLog &log = new_log();
        dds_Capture *capture = start_capture(nobody, mode, log);
        // As with the untyped writer, the one final state must be logged before start returns, in
        // both modes.
        ASSERT_EQ(log.states().size(), 1u);
        EXPECT_EQ(log.states()[0].state, dds_CAPTURE_ENDPOINT_UNKNOWN);
        stop_capture(capture);
    }
}

// No time for the writer's participant to answer the type lookup.
TEST_F(CaptureTest, TypeLookupWithoutTimeToAnswerTimesOut) {
    create_library_participant();
    const Key writer = start_writer("writer", "20");
    CaptureLog &log = new_log();
    // A type-lookup timeout of zero leaves no time for an answer, so the lookup must time out.
    start_capture(writer, dds_CAPTURE_DECODED, log, {0, 0}, {0, 0});
    ASSERT_TRUE(wait_until([&] { return log.states().size() >= 2; }));
    const std::vector<CaptureLog::State> states = log.states();
    EXPECT_EQ(states[0].state, dds_CAPTURE_STARTING);
    EXPECT_EQ(states[1].state, dds_CAPTURE_TYPE_LOOKUP_TIMED_OUT);
    EXPECT_TRUE(states[1].reason.has_value());
    // After the final TYPE_LOOKUP_TIMED_OUT state, a 200 ms wait must add no further state and no
    // sample.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(log.states().size(), 2u) << "a state after a final one";
    EXPECT_EQ(log.sample_count(), 0u);
}

// Cyclone DDS 0.10 accepts a time-based filter without applying it; the library applies it.
TEST_F(CaptureTest, MinimumSeparationThinsAFastWriterPerInstance) {
    create_library_participant();
    const Key writer = start_writer("fast", "1000");
    CaptureLog &log = new_log();
    // A minimum separation of 0.1 s allows about 10 samples a second per instance, against 1000
    // written each second.
    start_capture(writer, dds_CAPTURE_DECODED, log, {0, 100000000});
    ASSERT_TRUE(wait_until([&] { return log.sample_count() >= 1; }));
    const size_t first = log.sample_count();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // Counted over the 2 s after the first sample arrives; for example, 20 more samples give 10
    // per second. The 5 to 20 bounds leave room for timing slack.
    const double per_second = (log.sample_count() - first) / 2.0;
    std::printf("capture of a 1 kHz writer with 0.1 s separation: %.1f samples/s\n", per_second);
    EXPECT_GE(per_second, 5);
    EXPECT_LE(per_second, 20);
}

TEST_F(CaptureTest, ShutdownStopsCapturesLeftRunning) {
    create_library_participant();
    const Key writer = start_writer("writer", "20");
    CaptureLog &log = new_log();
    start_capture(writer, dds_CAPTURE_DECODED, log);
    ASSERT_TRUE(wait_until([&] { return log.sample_count() >= 1; }));
    // The capture is not stopped by the test and stays in captures_, so TearDown still calls
    // dds_Capture_stop on it after the shutdown.
    ASSERT_EQ(dds_DomainParticipantFactory_shutdown(), dds_RETCODE_OK);
    // The count is taken as shutdown returns; it must not grow while the writer is waited on to
    // report it is no longer matched.
    const size_t after_shutdown = log.sample_count();
    EXPECT_TRUE(wait_until([&] { return writer_output("writer").matched.back() == 0; }));
    EXPECT_EQ(log.sample_count(), after_shutdown) << "a sample came after shutdown";
}

}  // namespace e2e
