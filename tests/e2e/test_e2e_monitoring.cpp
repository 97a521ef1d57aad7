// The monitoring topics end to end: an application on Cyclone DDS with the agent attached (a
// child process) and the real monitor stack on the cyclone transport. The monitor's records get
// the descriptions the agent publishes and statistics that keep growing; malformed descriptions
// from the network are shortened or refused, never trusted. Over-long topic names stay distinct,
// and a participant without a name in its user data is named by its announced entity name.
// Discovery carries what matching depends on: partitions, keyed or keyless, type information.
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "cyclone_fixture.h"
#include <norvadds/full_names.h>

#include "e2e_chatter.h"
#include "full_names.h"
#include "long_topic_name.h"
#include "orrery_monitor.h"
#include "process_status.h"

namespace e2e {

namespace {

// The GUIDs the monitored application printed, by kind; nothing until it printed "ready".
std::optional<std::map<std::string, DDS_EntityKey_t>> read_guids(const std::string &path) {
    std::map<std::string, DDS_EntityKey_t> guids;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line == "ready") return guids;
        std::istringstream words(line);
        std::string kind, hex;
        if (!(words >> kind >> hex) || hex.size() != 32) continue;
        DDS_EntityKey_t key = {};
        for (size_t i = 0; i < 16; ++i) key.value[i] = uint8_t(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
        guids[kind] = key;
    }
    return std::nullopt;
}

// The key the monitor files an entity under: its GUID with the host address in bytes 0-3.
DDS_EntityKey_t filed_under(DDS_EntityKey_t guid) {
    const uint8_t loopback[4] = {127, 0, 0, 1};
    std::memcpy(guid.value, loopback, 4);
    return guid;
}

// A participant is filed under its GUID prefix followed by four zero bytes.
DDS_EntityKey_t participant_filed_under(DDS_EntityKey_t guid) {
    std::memset(guid.value + 12, 0, 4);
    return filed_under(guid);
}

bool all_zero(const uint8_t *bytes, size_t size) {
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != 0) return false;
    return true;
}

}  // namespace

class MonitoringTest : public CycloneMonitorTest {
protected:
    // Starts the monitored application in the given mode and waits for its GUIDs.
    std::map<std::string, DDS_EntityKey_t> start_app(const std::string &mode) {
        app_pid = spawn(mode, {MONITORED_APP_EXE, std::to_string(domain_id), mode}).pid();
        std::optional<std::map<std::string, DDS_EntityKey_t>> guids;
        const std::string output = dir.path() + "/" + mode + ".out";
        EXPECT_TRUE(wait_until([&] { return (guids = read_guids(output)).has_value(); }))
            << "the monitored application did not start";
        return guids.value_or(std::map<std::string, DDS_EntityKey_t>{});
    }

    // The keys the monitor files the agent application's participant, writer and reader under.
    struct AppKeys {
        bool started;
        DDS_EntityKey_t participant, writer, reader;
    };
    AppKeys start_agent_app() {
        auto guids = start_app("agent");
        if (guids.size() != 3) return {false, {}, {}, {}};
        return {true, participant_filed_under(guids["participant"]), filed_under(guids["writer"]),
                filed_under(guids["reader"])};
    }

    pid_t app_pid = -1;  // of the application start_app started last

    // Polls the monitor's records under its lock until check holds.
    bool wait_for_records(const std::function<bool(orrery_monitor &)> &check) {
        return wait_until([&] {
            orrery_monitor *monitor = orrery_monitor_get_instance();
            std::lock_guard<std::mutex> lock(monitor->lock);
            return check(*monitor);
        });
    }
};

TEST_F(MonitoringTest, AgentDescriptionsFillTheMonitorsRecords) {
    start_monitor();
    const AppKeys app = start_agent_app();
    ASSERT_TRUE(app.started);
    const DDS_EntityKey_t &participant_key = app.participant, &writer_key = app.writer, &reader_key = app.reader;

    ASSERT_TRUE(wait_for_records([&](orrery_monitor &monitor) {
        const DomainParticipantInfo *participant = monitor.participants.find(participant_key);
        const DataWriterInfo *writer = monitor.writers.find(writer_key);
        const DataReaderInfo *reader = monitor.readers.find(reader_key);
        // A discovery sample handled after a description replaces the description's QoS until
        // the agent sends the description again.
        return participant && participant->has_description && writer && writer->has_description &&
               !writer->metastring.empty() && reader && reader->has_description &&
               writer->qos.history.depth == 5 && reader->qos.history.depth == 5;
    })) << "descriptions did not arrive";

    orrery_monitor *monitor = orrery_monitor_get_instance();
    std::lock_guard<std::mutex> lock(monitor->lock);
    EXPECT_EQ(monitor->participants.find(participant_key)->name_suffix, 4242u);
    EXPECT_EQ(monitor->participants.find(participant_key)->name, "Participant (/e2eapp): 4242")
        << "the description carries the participant's user data";
    for (const auto &[name, info] :
         std::vector<std::pair<std::string, std::pair<const char *, const char *>>>{
             {"writer", {monitor->writers.find(writer_key)->topic_name, monitor->writers.find(writer_key)->type_name}},
             {"reader", {monitor->readers.find(reader_key)->topic_name, monitor->readers.find(reader_key)->type_name}}}) {
        EXPECT_STREQ(info.first, "e2e/chatter") << name;
        EXPECT_STREQ(info.second, "E2E::Chatter") << name;
    }
    const DataWriterInfo *writer = monitor->writers.find(writer_key);
    EXPECT_EQ(writer->qos.reliability.kind, dds_RELIABLE_RELIABILITY_QOS);
    EXPECT_EQ(writer->qos.reliability.max_blocking_time.sec, 0);
    EXPECT_EQ(writer->qos.reliability.max_blocking_time.nanosec, 100000000u);
    EXPECT_EQ(writer->qos.durability.kind, dds_TRANSIENT_LOCAL_DURABILITY_QOS);
    EXPECT_EQ(writer->qos.history.depth, 5);
    EXPECT_EQ(writer->qos.deadline.period.sec, dds_DURATION_INFINITE_SEC);
    EXPECT_NE(writer->metastring.find("struct Chatter"), std::string::npos);
    EXPECT_FALSE(all_zero(writer->typehash, sizeof writer->typehash));
    const DataReaderInfo *reader = monitor->readers.find(reader_key);
    EXPECT_EQ(reader->qos.history.kind, dds_KEEP_LAST_HISTORY_QOS);
    EXPECT_EQ(reader->qos.history.depth, 5);
    EXPECT_EQ(0, std::memcmp(reader->typehash, writer->typehash, sizeof writer->typehash));
    EXPECT_TRUE(reader->metastring.empty()) << "no IDL text was given for the reader";
}

TEST_F(MonitoringTest, AgentStatisticsKeepGrowing) {
    start_monitor();
    const AppKeys app = start_agent_app();
    ASSERT_TRUE(app.started);
    const DDS_EntityKey_t &participant_key = app.participant, &writer_key = app.writer, &reader_key = app.reader;

    uint64_t first_sent = 0;
    ASSERT_TRUE(wait_for_records([&](orrery_monitor &monitor) {
        const DataWriterInfo *writer = monitor.writers.find(writer_key);
        if (writer == nullptr || writer->statistics.sent_sample_count.value == 0) return false;
        first_sent = writer->statistics.sent_sample_count.value;
        return true;
    }));
    ASSERT_TRUE(wait_for_records([&](orrery_monitor &monitor) {
        const DataWriterInfo *writer = monitor.writers.find(writer_key);
        const DataReaderInfo *reader = monitor.readers.find(reader_key);
        const DomainParticipantInfo *participant = monitor.participants.find(participant_key);
        return writer->statistics.sent_sample_count.value > first_sent && reader != nullptr &&
               reader->statistics.recv_sample_count.value > 0 && participant != nullptr &&
               participant->statistics.sent_sample_count.value > 0;
    })) << "statistics did not grow";

    orrery_monitor *monitor = orrery_monitor_get_instance();
    std::lock_guard<std::mutex> lock(monitor->lock);
    const auto &writer = monitor->writers.find(writer_key)->statistics;
    EXPECT_GT(writer.sent_sample_count.change, 0u) << "samples are written every period";
    EXPECT_LE(writer.sent_sample_count.change, writer.sent_sample_count.value);
    EXPECT_EQ(writer.sent_sample_bytes.value, writer.sent_sample_count.value * sizeof(E2E_Chatter))
        << "the application counts each sample as its size";
    EXPECT_EQ(writer.publication_matched_status.current_count.value, 1) << "its own reader";
    const auto &reader = monitor->readers.find(reader_key)->statistics;
    EXPECT_EQ(reader.subscription_matched_status.current_count.value, 1);
    const auto &participant = monitor->participants.find(participant_key)->statistics;
    // The agent reports the resident set, which moves little once the application runs; its
    // virtual size is many times larger.
    const uint64_t resident = uint64_t(process_memory_kb(app_pid, "VmRSS")) * 1024;
    EXPECT_GT(participant.total_memory_bytes, resident / 2);
    EXPECT_LT(participant.total_memory_bytes, resident * 2);
    EXPECT_GT(participant.timestamp.sec, 0);
}

TEST_F(MonitoringTest, MalformedDescriptionsAreShortenedOrRefused) {
    start_monitor();
    start_app("bad");
    DDS_EntityKey_t long_topic_key = {}, no_type_key = {};
    std::memset(long_topic_key.value, 0xa1, 12);
    std::memset(no_type_key.value, 0xa2, 12);
    long_topic_key.value[12] = no_type_key.value[12] = 0x02;  // the monitor reverses the id back

    ASSERT_TRUE(wait_for_records([&](orrery_monitor &monitor) {
        return monitor.writers.find(long_topic_key) != nullptr;
    })) << "the description with a long topic name was not delivered";
    orrery_monitor *monitor = orrery_monitor_get_instance();
    std::lock_guard<std::mutex> lock(monitor->lock);
    const DataWriterInfo *writer = monitor->writers.find(long_topic_key);
    const std::string topic_name(writer->topic_name, strnlen(writer->topic_name, sizeof writer->topic_name));
    EXPECT_LT(topic_name.size(), sizeof writer->topic_name);
    EXPECT_EQ(topic_name.rfind(std::string(200, 'n'), 0), 0u) << topic_name;
    EXPECT_EQ(norvadds_full_name(topic_name.c_str()), std::string(1000, 'n'));
    EXPECT_STREQ(writer->type_name, "BadType");
    EXPECT_EQ(writer->qos.reliability.kind, 99) << "an unknown kind is passed on as its number";
    EXPECT_TRUE(writer->metastring.empty()) << "a description without metastring sets none";
    EXPECT_EQ(monitor->writers.find(no_type_key), nullptr) << "a description without type name is refused";
}

// An application without the agent describes nothing of itself: its name comes from its
// discovery sample alone, which carries the participant's user data.
TEST_F(MonitoringTest, ADiscoveredParticipantIsNamedFromItsUserData) {
    start_monitor();
    start_app("bad");
    EXPECT_TRUE(wait_for_records([&](orrery_monitor &monitor) {
        bool named = false;
        monitor.participants.walk([&](DomainParticipantInfo *participant) {
            named = named || participant->name == "Participant (/e2eapp)";
        });
        return named;
    })) << "the participant's user data did not arrive with its discovery";
}

// A best-effort writer and a reliable reader on two topics that differ only after byte 255 can
// never match: discovery and the agent's descriptions both deliver names that tell the topics
// apart, the pair is not flagged, and the window's full-name text gives the full names back.
TEST_F(MonitoringTest, TopicsDifferingAfterByte255AreNotComparedAsOne) {
    start_monitor();
    auto guids = start_app("named");
    ASSERT_EQ(guids.size(), 3u);
    const DDS_EntityKey_t writer_key = filed_under(guids["writer"]), reader_key = filed_under(guids["reader"]);
    ASSERT_TRUE(wait_for_records([&](orrery_monitor &monitor) {
        const DataWriterInfo *writer = monitor.writers.find(writer_key);
        const DataReaderInfo *reader = monitor.readers.find(reader_key);
        return writer && writer->has_description && reader && reader->has_description;
    })) << "the writer and reader with long topic names were not described";

    orrery_monitor *monitor = orrery_monitor_get_instance();
    std::lock_guard<std::mutex> lock(monitor->lock);
    const DataWriterInfo *writer = monitor->writers.find(writer_key);
    const DataReaderInfo *reader = monitor->readers.find(reader_key);
    EXPECT_FALSE(writer->incompatible_qos);
    EXPECT_FALSE(reader->incompatible_qos);
    EXPECT_STRNE(writer->topic_name, reader->topic_name);
    EXPECT_EQ(full_name_text(writer->topic_name), long_topic_name('w'));
    EXPECT_EQ(full_name_text(reader->topic_name), long_topic_name('r'));
}

TEST_F(MonitoringTest, AParticipantWithoutANameInItsUserDataIsNamedByItsEntityName) {
    start_monitor();
    auto guids = start_app("named");
    ASSERT_EQ(guids.size(), 3u);
    const DDS_EntityKey_t participant_key = participant_filed_under(guids["participant"]);
    EXPECT_TRUE(wait_for_records([&](orrery_monitor &monitor) {
        const DomainParticipantInfo *participant = monitor.participants.find(participant_key);
        return participant && participant->has_description &&
               participant->name == "Participant (e2e_named): " + std::to_string(participant->name_suffix);
    })) << "the participant's announced entity name was not used";
}

// A writer in the partitions "a" and "b*" of a keyed type and a reader of a keyless type in the
// default partition: the records hold the partitions as announced and the kinds from the GUIDs.
TEST_F(MonitoringTest, DiscoveryCarriesPartitionsAndKeyedness) {
    start_monitor();
    auto guids = start_app("partitions");
    ASSERT_EQ(guids.size(), 3u);
    const DDS_EntityKey_t writer_key = filed_under(guids["writer"]), reader_key = filed_under(guids["reader"]);
    ASSERT_TRUE(wait_for_records([&](orrery_monitor &monitor) {
        return monitor.writers.find(writer_key) != nullptr && monitor.readers.find(reader_key) != nullptr;
    })) << "the writer and reader were not discovered";

    orrery_monitor *monitor = orrery_monitor_get_instance();
    std::lock_guard<std::mutex> lock(monitor->lock);
    const MatchFacts &writer = monitor->writers.find(writer_key)->discovered.match;
    EXPECT_EQ(writer.partitions, (std::vector<std::string>{"a", "b*"}));
    EXPECT_EQ(writer.partitions_omitted, 0u);
    EXPECT_EQ(writer.key_kind, dds_TOPIC_WITH_KEY);
    EXPECT_EQ(writer.type_information, dds_TYPE_INFORMATION_ANNOUNCED);
    const MatchFacts &reader = monitor->readers.find(reader_key)->discovered.match;
    EXPECT_TRUE(reader.partitions.empty()) << "the default partition";
    EXPECT_EQ(reader.key_kind, dds_TOPIC_NO_KEY);
    EXPECT_EQ(reader.type_information, dds_TYPE_INFORMATION_ANNOUNCED);
}

}  // namespace e2e
