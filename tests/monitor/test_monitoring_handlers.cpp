// The description and statistics handlers: records created by descriptions, refused
// descriptions, statistics applied only to existing records.
#include <cstring>

#include "monitor_fixture.h"

using namespace monitor_test;

namespace {

using Callbacks = std::vector<Callback>;

// Builds a writer description that only points at the caller's arrays, so the strings must stay in
// scope until the injection is flushed. The typehash byte and the history depth are set to markers
// that the first test reads back from the stored record.
DDSMonitoring_DataWriterDescription writer_description(char *topic, char *type, char *metastring) {
    DDSMonitoring_DataWriterDescription desc{};
    desc.topic_name = topic;
    desc.type_name = type;
    desc.metastring = metastring;
    desc.typehash[0] = 0xab;
    desc.qos.history.depth = 5;
    return desc;
}

// For a key the monitor has not seen, the description creates the record as discovery would. The
// log must therefore show datawriter_info before datawriter_desc, and both must carry the same
// record pointer.
TEST_F(MonitorTest, ADescriptionBeforeDiscoveryCreatesTheRecordAndReportsItFirst) {
    char topic[] = "vodazada/monitoring/anything";  // descriptions are not filtered
    char type[] = "T";
    char meta[] = "struct T { long x; };";
    inject_writer_description(writer_key(1, 1), writer_description(topic, type, meta));
    flush();

    DataWriterInfo *w = writer(writer_key(1, 1));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->is_alive());
    EXPECT_TRUE(w->has_description);
    EXPECT_STREQ(w->topic_name, topic);
    EXPECT_EQ(w->metastring, meta);
    EXPECT_EQ(w->typehash[0], 0xab);
    EXPECT_EQ(w->qos.history.depth, 5);
    EXPECT_EQ(CallbackLog::take(), (Callbacks{{"datawriter_info", w}, {"datawriter_desc", w}}));
}

TEST_F(MonitorTest, AParticipantDescriptionBeforeDiscoveryHasANameButNoHost) {
    // The expected name joins the namespace and the name, and puts the number passed here after
    // the colon. The host address stays empty because no discovery data supplied one.
    inject_participant_description(make_key(4), 4711, "name=monitor;namespace=/vodazada;");
    flush();
    DomainParticipantInfo *p = participant(make_key(4));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->name, "Participant (/vodazadamonitor): 4711");
    EXPECT_STREQ(p->host_address, "");
    EXPECT_EQ(CallbackLog::take(), (Callbacks{{"participant_info", p}, {"participant_desc", p}}));
}

// A writer description with a null type name is refused. The zero-initialised reader description
// has a null topic and a null type, and it is refused too. Each refusal logs one warning, in
// injection order, and neither one creates a record.
TEST_F(MonitorTest, ADescriptionWithoutTypeNameIsRefusedWithAWarning) {
    char topic[] = "t";
    // Stdout is captured around both injections so that log_texts can extract just the warning
    // texts.
    std::string output = test_support::capture_stdout([&] {
        inject_writer_description(writer_key(1, 1), writer_description(topic, nullptr, nullptr));
        flush();
        DDSMonitoring_DataReaderDescription desc{};
        inject_reader_description(reader_key(1, 2), desc);
        flush();
    });
    EXPECT_EQ(test_support::log_texts(output),
              (std::vector<std::string>{"Monitor Received invalid DataWriterDescription",
                                        "Monitor Received invalid DataReaderDescription"}));
    EXPECT_EQ(monitor()->writers.size(), 0u);
    EXPECT_EQ(monitor()->readers.size(), 0u);
}

// Discovery followed by dispose leaves a record that is not alive. The description then sets
// has_description, but liveness must stay false.
TEST_F(MonitorTest, ADescriptionForADisposedWriterUpdatesItWithoutReviving) {
    inject_writer(writer_key(1, 1), publication("t", "T"));
    dispose_writer(writer_key(1, 1));
    char topic[] = "t";
    char type[] = "T";
    inject_writer_description(writer_key(1, 1), writer_description(topic, type, nullptr));
    flush();
    DataWriterInfo *w = writer(writer_key(1, 1));
    EXPECT_FALSE(w->is_alive());
    EXPECT_TRUE(w->has_description);
}

// The participant is disposed before descriptions for two endpoints under its prefix arrive.
// Records are still created for both endpoints, but neither is alive.
TEST_F(MonitorTest, ADescriptionAfterItsParticipantLeftMakesARecordThatIsNotAlive) {
    const DDS_EntityKey_t gone = make_key(2);
    inject_participant(gone, "name=gone;");
    dispose_participant(gone);
    char topic[] = "t";
    char type[] = "T";
    inject_writer_description(endpoint_key(gone, 1, 0x02), writer_description(topic, type, nullptr));
    DDSMonitoring_DataReaderDescription reader_desc{};
    reader_desc.topic_name = topic;
    reader_desc.type_name = type;
    inject_reader_description(endpoint_key(gone, 2, 0x07), reader_desc);
    flush();
    ASSERT_NE(writer(endpoint_key(gone, 1, 0x02)), nullptr);
    ASSERT_NE(reader(endpoint_key(gone, 2, 0x07)), nullptr);
    EXPECT_FALSE(writer(endpoint_key(gone, 1, 0x02))->is_alive());
    EXPECT_FALSE(reader(endpoint_key(gone, 2, 0x07))->is_alive());
}

TEST_F(MonitorTest, StatisticsApplyOnlyOnceTheRecordExists) {
    // First phase: statistics for an unknown key neither create a record nor fire any callback.
    DDSMonitoring_SimpleDataWriterEntityStatistics stat{};
    stat.sent_sample_count = {10, 2};
    inject_writer_statistics(writer_key(1, 1), stat);
    flush();
    EXPECT_EQ(monitor()->writers.size(), 0u) << "statistics never create records";
    EXPECT_TRUE(CallbackLog::take().empty());

    inject_writer(writer_key(1, 1), publication("t", "T"));
    dispose_writer(writer_key(1, 1));
    flush();  // statistics travel on another reader: let discovery create the record first
    stat.sent_sample_count = {12, 0};
    inject_writer_statistics(writer_key(1, 1), stat);
    flush();
    DataWriterInfo *w = writer(writer_key(1, 1));
    // Only the first member of the count pair is checked. The record is disposed, yet the
    // statistics are still applied.
    EXPECT_EQ(w->statistics.sent_sample_count.value, 12u) << "applied to a record that is not alive";
    // back() is used because discovery and dispose callbacks were logged earlier in this phase.
    EXPECT_EQ(CallbackLog::take().back(), (Callback{"datawriter_stat", w}));
}

// Participant statistics are looked up by the participant key and reader statistics by the reader
// key. The reader must be discovered and flushed first so that its record exists.
TEST_F(MonitorTest, StatisticsKeysOfEachKind) {
    inject_participant(make_key(1), "name=p;");
    inject_reader(reader_key(1, 1), subscription("t", "T"));
    flush();
    DDSMonitoring_SimpleDomainParticipantEntityStatistics participant_stat{};
    participant_stat.total_memory_bytes = 4096;
    inject_participant_statistics(make_key(1), participant_stat);
    DDSMonitoring_SimpleDataReaderEntityStatistics reader_stat{};
    reader_stat.sample_lost_status.total_count = {3, 1};
    inject_reader_statistics(reader_key(1, 1), reader_stat);
    flush();
    EXPECT_EQ(participant(make_key(1))->statistics.total_memory_bytes, 4096u);
    EXPECT_EQ(reader(reader_key(1, 1))->statistics.sample_lost_status.total_count.value, 3);
}

class VerboseMonitorTest : public MonitorTest {
protected:
    // This replaces the base set-up and starts the monitor with "verbose" instead, so every
    // handler logs a line.
    void SetUp() override { start("verbose"); }
};

TEST_F(VerboseMonitorTest, EveryHandlerWritesItsLogLines) {
    DDS_EntityKey_t prefix_key = make_key(0);
    // Bytes 0 to 11 become 1 to 12, which is why the participant description below is logged as
    // 01020304 05060708 090a0b0c.
    for (int i = 0; i < 12; ++i) prefix_key.value[i] = static_cast<uint8_t>(i + 1);
    char topic[] = "chatter";
    char type[] = "T";
    std::string output = test_support::capture_stdout([&] {
        inject_participant(prefix_key, "name=p;");
        flush();
        inject_writer(writer_key(1, 1), publication("chatter", "T"));
        flush();
        inject_reader(reader_key(1, 2), subscription("chatter", "T"));
        flush();
        dispose_writer(writer_key(1, 1));
        flush();
        dispose_reader(reader_key(1, 2));
        flush();
        dispose_participant(prefix_key);
        flush();
        // A description that arrives after the participant was disposed still logs an Update line
        // keyed by the first twelve bytes.
        inject_participant_description(prefix_key, 0, "");
        flush();
        inject_writer_description(writer_key(1, 1), writer_description(topic, type, nullptr));
        flush();
    });
    // One line per handler is expected, in injection order. Disposals carry the [UD] tag, and only
    // the writer and reader lines name their topic.
    EXPECT_EQ(test_support::log_texts(output),
              (std::vector<std::string>{
                  "Monitor Recv DATA(p)", "Monitor Recv DATA(w) -> chatter", "Monitor Recv DATA(r) -> chatter",
                  "Monitor Recv DATA(w[UD]) -> chatter", "Monitor Recv DATA(r[UD]) -> chatter",
                  "Monitor Recv DATA(p[UD])", "Monitor Update DomainParticipantDescription(01020304 05060708 090a0b0c)",
                  "Monitor Update DataWriterDescription -> chatter"}));
}

}  // namespace
