// Captures on the in-process transport, which cannot capture: the answer comes through the
// listener before start returns, the handle stops safely, invalid requests give NULL, and
// shutdown takes captures left running.
#include <cstring>
#include <string>
#include <vector>

#include "inprocess_participant.h"
#include "norvadds/capture.h"

namespace {

// Everything the listener reported, in order; both callbacks reach it through the context pointer.
struct Reported {
    std::vector<dds_CaptureState> states;
    std::vector<std::string> reasons;
    int samples = 0;
};

// The second text is not used; a null reason is stored as an empty string, so a test can demand a
// non-empty one.
void on_state(void *context, dds_CaptureState state, const char *, const char *reason) {
    auto &reported = *static_cast<Reported *>(context);
    reported.states.push_back(state);
    reported.reasons.push_back(reason != nullptr ? reason : "");
}

void on_sample(void *context, const dds_CaptureSample *) { ++static_cast<Reported *>(context)->samples; }

// Only the writer flag and a one-second type lookup timeout are set; every other field keeps its
// zero value, and each invalid case below changes one field of this request.
dds_CaptureRequest writer_request() {
    dds_CaptureRequest request = {};
    request.endpoint_is_writer = 1;
    request.type_lookup_timeout = {1, 0};
    return request;
}

}  // namespace

// reported_ is declared before listener_, so it exists when listener_ takes its address.
class CaptureOnNoneTransport : public InProcessParticipant {
protected:
    Reported reported_;
    dds_CaptureListener listener_{on_state, on_sample, &reported_};
};

TEST_F(CaptureOnNoneTransport, AnswersNotAvailableBeforeStartReturns) {
    const dds_CaptureRequest request = writer_request();
    dds_Capture *capture = dds_DomainParticipant_start_capture(participant_, &request, &listener_);
    ASSERT_NE(capture, nullptr);
    // The whole vector is compared: exactly one state, reported before start_capture returned.
    ASSERT_EQ(reported_.states, std::vector<dds_CaptureState>{dds_CAPTURE_NOT_AVAILABLE});
    EXPECT_NE(reported_.reasons[0], "");
    // Stopping after the final state, and stopping NULL, must add no further listener calls.
    dds_Capture_stop(capture);
    dds_Capture_stop(nullptr);
    EXPECT_EQ(reported_.states.size(), 1u);
    EXPECT_EQ(reported_.samples, 0);
}

TEST_F(CaptureOnNoneTransport, InvalidArgumentsGiveNullAndNoCall) {
    struct Case {
        const char *what;
        bool null_participant, null_request, null_listener;
        dds_CaptureListener listener;
        void (*change)(dds_CaptureRequest &);
    };
    // Each case breaks one input; the listener is copied into the case so two cases can drop one
    // callback each.
    const Case cases[] = {
        {"no participant", true, false, false, listener_, [](dds_CaptureRequest &) {}},
        {"no request", false, true, false, listener_, [](dds_CaptureRequest &) {}},
        {"no listener", false, false, true, listener_, [](dds_CaptureRequest &) {}},
        {"no on_state", false, false, false, {nullptr, on_sample, &reported_}, [](dds_CaptureRequest &) {}},
        {"no on_sample", false, false, false, {on_state, nullptr, &reported_}, [](dds_CaptureRequest &) {}},
        {"unknown mode", false, false, false, listener_,
         [](dds_CaptureRequest &request) {
             const int unknown = 7;  // as a C caller could store it
             std::memcpy(&request.mode, &unknown, sizeof unknown);
         }},
        {"a NULL partition name", false, false, false, listener_,
         [](dds_CaptureRequest &request) {
             // static, so the array outlives the lambda while request points at it.
             static const char *const names[] = {"a", nullptr};
             request.partitions = names;
             request.partition_count = 2;
         }},
        {"a second's worth of nanoseconds", false, false, false, listener_,
         [](dds_CaptureRequest &request) { request.minimum_separation = {0, 1000000000u}; }},
        {"a negative timeout", false, false, false, listener_,
         [](dds_CaptureRequest &request) { request.type_lookup_timeout = {-1, 0}; }},
    };
    // Every case starts from a fresh request, so only its own change applies.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dds_CaptureRequest request = writer_request();
        c.change(request);
        EXPECT_EQ(dds_DomainParticipant_start_capture(c.null_participant ? nullptr : participant_,
                                                      c.null_request ? nullptr : &request,
                                                      c.null_listener ? nullptr : &c.listener),
                  nullptr);
    }
    // No rejected request may reach the listener.
    EXPECT_TRUE(reported_.states.empty());
}

TEST_F(CaptureOnNoneTransport, ShutdownStopsCapturesLeftRunning) {
    const dds_CaptureRequest request = writer_request();
    dds_Capture *capture = dds_DomainParticipant_start_capture(participant_, &request, &listener_);
    ASSERT_NE(capture, nullptr);
    // Shutdown with a capture still running must still return OK.
    ASSERT_EQ(dds_DomainParticipantFactory_shutdown(), dds_RETCODE_OK);
    dds_Capture_stop(capture);  // invalid since shutdown: nothing happens
    EXPECT_EQ(reported_.states.size(), 1u);
}
