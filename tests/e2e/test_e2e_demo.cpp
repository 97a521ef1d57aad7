// The demo domain end to end: its processes on loopback and the real monitor. Its two QoS
// clashes give "Incompatible QoS" with their reports, its type clash "Inconsistent Topic", its
// statistics grow, and its leaving participant goes and comes back. Its participant without the
// agent is named by its entity name and has no statistics, and ddsperf runs beside them.
#include <cstring>
#include <mutex>
#include <string>

#include "cyclone_fixture.h"
#include "demo_domain.h"
#include "orrery_monitor.h"
#include "validation_report.h"

using namespace e2e;

namespace {

// Adds to the cyclone monitor fixture a way to launch the demo's processes and to query the
// in-process monitor's registries while holding its lock.
class DemoTest : public CycloneMonitorTest {
protected:
    // With a participant that leaves every 3 seconds.
    void start_demo() { spawn("demo", demo_command(VODAZADA_DEMO_EXE, dir, domain_id, 3)); }

    // Runs check on the monitor's registries, under its lock.
    template <typename Check>
    bool holds(Check check) {
        orrery_monitor *monitor = orrery_monitor_get_instance();
        // The lock is held only while check runs, so any record pointer found inside check must
        // not be kept after it returns; the tests copy what they need, such as status messages,
        // into outer variables inside the check.
        std::lock_guard<std::mutex> lock(monitor->lock);
        return check(*monitor);
    }
};

// Builds the expected status text by passing a single rule flag for the given writer/reader pair
// through ValidationReport, so the comparison is against that report's own wording for the pair
// rather than a hand-written string.
std::string rxo_report(const DDS_EntityKey_t &writer, const DDS_EntityKey_t &reader, uint8_t rules) {
    ValidationReport report;
    report.add_rxo_failure(writer, reader, rules);
    return report.text();
}

TEST_F(DemoTest, ClashesStatisticsAndALeavingParticipantShowInTheMonitor) {
    start_monitor();
    start_demo();

    // These strings are filled inside the wait and compared after it, once the lock is released.
    // The last pass, the one where both flags are set, is the one whose values remain.
    std::string chatter_report, chatter_expected, telemetry_report, telemetry_expected;
    ASSERT_TRUE(wait_until([&] {
        return holds([&](orrery_monitor &monitor) {
            const DomainParticipantInfo *talker = demo_participant(monitor, "(/demotalker)");
            const DomainParticipantInfo *listener = demo_participant(monitor, "(/demolistener)");
            const DomainParticipantInfo *recorder = demo_participant(monitor, "(/toolsrecorder)");
            // Returning false lets wait_until poll again until discovery has found every
            // participant.
            if (!talker || !listener || !recorder) return false;
            DataWriterInfo *chatter = endpoint_on_topic(monitor.writers, "chatter", talker);
            DataReaderInfo *chatter_reader = endpoint_on_topic(monitor.readers, "chatter", listener);
            DataWriterInfo *telemetry = endpoint_on_topic(monitor.writers, "telemetry", talker);
            DataReaderInfo *telemetry_reader = endpoint_on_topic(monitor.readers, "telemetry", recorder);
            // Endpoints can be discovered later than their participants, so their absence also
            // means "not yet" rather than a failure.
            if (!chatter || !chatter_reader || !telemetry || !telemetry_reader) return false;
            chatter_report = chatter->get_status_message();
            chatter_expected =
                rxo_report(*chatter->get_entity_key(), *chatter_reader->get_entity_key(), RXO_RELIABILITY);
            telemetry_report = telemetry->get_status_message();
            telemetry_expected =
                rxo_report(*telemetry->get_entity_key(), *telemetry_reader->get_entity_key(), RXO_DURABILITY);
            return chatter->incompatible_qos && telemetry->incompatible_qos;
        });
    })) << "the demo's QoS clashes were not found";
    EXPECT_EQ(chatter_report, chatter_expected) << "BEST_EFFORT writer against a RELIABLE reader";
    EXPECT_EQ(telemetry_report, telemetry_expected) << "VOLATILE writer against a TRANSIENT_LOCAL reader";

    EXPECT_TRUE(wait_until([&] {
        return holds([&](orrery_monitor &monitor) {
            const DomainParticipantInfo *legacy = demo_participant(monitor, "(/oldlegacy_status)");
            const DomainParticipantInfo *listener = demo_participant(monitor, "(/demolistener)");
            if (!legacy || !listener) return false;
            DataWriterInfo *status = endpoint_on_topic(monitor.writers, "status", legacy);
            DataReaderInfo *status_reader = endpoint_on_topic(monitor.readers, "status", listener);
            // An rfind from position 0 that returns 0 is a prefix test, so only the opening words
            // of the message are checked.
            return status && status_reader && status->inconsistent_topic && status_reader->inconsistent_topic &&
                   status->get_status_message().rfind("Cannot pass type check!", 0) == 0;
        });
    })) << "the two demo::Status types were not found inconsistent";

    // Stays 0 until the talker's chatter writer has reported a statistic; the wait ends at the
    // first nonzero sent count.
    uint64_t first_count = 0;
    ASSERT_TRUE(wait_until([&] {
        return holds([&](orrery_monitor &monitor) {
            const DomainParticipantInfo *talker = demo_participant(monitor, "(/demotalker)");
            DataWriterInfo *chatter = talker ? endpoint_on_topic(monitor.writers, "chatter", talker) : nullptr;
            first_count = chatter ? chatter->statistics.sent_sample_count.value : 0;
            return first_count > 0;
        });
    }));
    EXPECT_TRUE(wait_until([&] {
        return holds([&](orrery_monitor &monitor) {
            DataWriterInfo *chatter = endpoint_on_topic(monitor.writers, "chatter", demo_participant(monitor, "(/demotalker)"));
            // Requires a later reading above first_count and a positive change value, so
            // statistics counted once and then frozen fail.
            return chatter->statistics.sent_sample_count.value > first_count &&
                   chatter->statistics.sent_sample_count.change > 0;
        });
    })) << "the statistics do not grow";

    // The leaving participant's record turns not alive, and it comes back (with a new GUID).
    EXPECT_TRUE(wait_until([&] {
        // Both lookups on the same name must succeed in one pass under one lock: one with the flag
        // false and one with it true. That can happen only once the departed record and the
        // returned participant's new record exist side by side.
        return holds([&](orrery_monitor &monitor) {
            return demo_participant(monitor, "(/robotflaky_sensor)", false) != nullptr &&
                   demo_participant(monitor, "(/robotflaky_sensor)", true) != nullptr;
        });
    })) << "the leaving participant did not go and come back";

    EXPECT_TRUE(wait_until([&] {
        return holds([&](orrery_monitor &monitor) {
            // This participant is found under the "Participant (...)" form of name, not the
            // "(/namespace name)" form used for the agent-bearing participants above.
            const DomainParticipantInfo *camera = demo_participant(monitor, "Participant (camera_driver)");
            DataWriterInfo *image = camera ? endpoint_on_topic(monitor.writers, "image", camera) : nullptr;
            return image != nullptr && !camera->has_description && !camera->has_statistics && !image->has_statistics;
        });
    })) << "the participant without the agent is not shown by its entity name, without statistics";
    EXPECT_TRUE(wait_until([&] {
        return holds([&](orrery_monitor &monitor) {
            bool found = false;
            // found latches on the first match, and the walk still visits every reader.
            monitor.readers.walk([&](DataReaderInfo *reader) {
                found = found || strcmp(reader->topic_name, "DDSPerfRDataKS") == 0;
            });
            return found;
        });
    })) << "the scenario's ddsperf did not start on the demo's domain";
}

}  // namespace
