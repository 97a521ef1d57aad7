// The discovery handlers through the real library: records created, updated, marked not alive,
// the topic filter, the take of at most eight, and the callbacks in order.
#include <thread>

#include "monitor_fixture.h"

using namespace monitor_test;

namespace {

using Callbacks = std::vector<Callback>;

TEST_F(MonitorTest, ParticipantDiscoveryCreatesAnAliveRecordWithNameAndHost) {
    DDS_EntityKey_t key = make_key(10);
    key.value[1] = 0;
    key.value[2] = 0;
    key.value[3] = 7;
    inject_participant(key, "name=talker;namespace=/demo;");
    flush();

    DomainParticipantInfo *p = participant(key);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->is_alive());
    // The expected name joins the user data's namespace and name with nothing between them:
    // "/demo" and then "talker".
    EXPECT_EQ(p->name, "Participant (/demotalker)");
    EXPECT_STREQ(p->host_address, "10.0.0.7");
    EXPECT_EQ(CallbackLog::take(), (Callbacks{{"participant_info", p}}));
}

TEST_F(MonitorTest, AParticipantFirstSeenWithoutDataIsRecordedNotAlive) {
    DDS_EntityKey_t key = make_key(3);
    // A dispose is the first sample this key ever gets. The record is still created, not alive and
    // with an empty name, and it is announced once.
    dispose_participant(key);
    flush();
    DomainParticipantInfo *p = participant(key);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->is_alive());
    EXPECT_EQ(p->name, "");
    EXPECT_EQ(CallbackLog::take(), (Callbacks{{"participant_info", p}}));
}

TEST_F(MonitorTest, ALeavingParticipantTakesOnlyItsPrefixMatesWithIt) {
    DDS_EntityKey_t own = make_key(5);
    DDS_EntityKey_t other_writer_key = writer_key(5, 1);
    other_writer_key.value[11] = 6;  // differs in the last prefix byte only
    inject_participant(own, "name=a;");
    inject_writer(writer_key(5, 1), publication("t", "T"));
    inject_reader(reader_key(5, 2), subscription("t", "T"));
    inject_writer(other_writer_key, publication("t", "T"));
    flush();
    // Drops the discovery callbacks so that the final take holds only those caused by the dispose.
    CallbackLog::take();

    dispose_participant(own);
    flush();
    DataWriterInfo *w = writer(writer_key(5, 1));
    DataReaderInfo *r = reader(reader_key(5, 2));
    EXPECT_FALSE(w->is_alive());
    EXPECT_FALSE(r->is_alive());
    EXPECT_TRUE(writer(other_writer_key)->is_alive());
    EXPECT_FALSE(participant(own)->is_alive());
    // The endpoints are reported before their participant, and the writer before the reader.
    EXPECT_EQ(CallbackLog::take(),
              (Callbacks{{"datawriter_info", w}, {"datareader_info", r}, {"participant_info", participant(own)}}));
}

TEST_F(MonitorTest, WriterDiscoveryRecordsNamesAndDiscoveryQos) {
    dds_PublicationBuiltinTopicData sample = publication("chatter", "std_msgs::String");
    sample.durability.kind = dds_TRANSIENT_LOCAL_DURABILITY_QOS;
    sample.deadline.period = {3, 500};
    // A negative strength must come back as -1 and not wrap, so the value stays signed on its way
    // to the record.
    sample.ownership_strength.value = -1;
    inject_writer(writer_key(1, 1), sample);
    flush();

    DataWriterInfo *w = writer(writer_key(1, 1));
    ASSERT_NE(w, nullptr) << "the key's entity id is reversed back";
    EXPECT_STREQ(w->topic_name, "chatter");
    EXPECT_STREQ(w->type_name, "std_msgs::String");
    EXPECT_EQ(w->qos.durability.kind, dds_TRANSIENT_LOCAL_DURABILITY_QOS);
    EXPECT_EQ(w->qos.deadline.period.nanosec, 500u);
    EXPECT_EQ(w->qos.ownership_strength.value, -1);
    EXPECT_TRUE(w->is_alive());
    EXPECT_EQ(CallbackLog::take(), (Callbacks{{"datawriter_info", w}}));
}

TEST_F(MonitorTest, AnUnknownWriterOrReaderWithoutDataLeavesNoTrace) {
    // This dispose reaches an empty registry. The later ones reach a registry that already holds
    // writer_key(2, 1). In neither case may a record be added or a callback fired.
    dispose_writer(writer_key(1, 1));
    inject_writer(writer_key(2, 1), publication("t", "T"));
    flush();
    // Discards the callback of writer_key(2, 1), so the final check sees only what the disposals
    // caused.
    CallbackLog::take();
    dispose_writer(writer_key(1, 1));
    dispose_reader(reader_key(1, 1));
    flush();
    EXPECT_EQ(writer(writer_key(1, 1)), nullptr);
    EXPECT_EQ(monitor()->readers.size(), 0u);
    EXPECT_TRUE(CallbackLog::take().empty());
}

TEST_F(MonitorTest, MonitoringTopicsAreFilteredOnTheirFull19CharacterPrefix) {
    // "vodazada/monitoring" is the 19 characters compared. A longer name that starts with them is
    // dropped, and so is the exact name. The 18-character "vodazada/monitorin" passes.
    inject_writer(writer_key(1, 1), publication("vodazada/monitoring/DataWriterDescription", "T"));
    inject_reader(reader_key(1, 2), subscription("vodazada/monitoring", "T"));
    inject_writer(writer_key(1, 3), publication("vodazada/monitorin", "T"));
    flush();
    EXPECT_EQ(writer(writer_key(1, 1)), nullptr);
    EXPECT_EQ(reader(reader_key(1, 2)), nullptr);
    ASSERT_NE(writer(writer_key(1, 3)), nullptr);
}

TEST_F(MonitorTest, ADisposedWriterRediscoveredIsUpdatedInPlaceAndKeepsItsWarnings) {
    dds_SubscriptionBuiltinTopicData strict = subscription("t", "T");
    strict.reliability.kind = dds_RELIABLE_RELIABILITY_QOS;
    dds_PublicationBuiltinTopicData weak = publication("t", "T");
    weak.reliability.kind = dds_BEST_EFFORT_RELIABILITY_QOS;
    inject_writer(writer_key(1, 1), weak);
    inject_reader(reader_key(2, 1), strict);
    flush();
    DataWriterInfo *w = writer(writer_key(1, 1));
    ASSERT_TRUE(w->incompatible_qos);
    std::string message = w->get_status_message();
    ASSERT_NE(message, "");

    dispose_writer(writer_key(1, 1));
    dispose_reader(reader_key(2, 1));
    // The new sample has the default reliability and its reader is disposed. Even so, the same
    // record is reused, and neither the flag nor the status message is cleared.
    inject_writer(writer_key(1, 1), publication("t", "T"));
    flush();
    EXPECT_EQ(writer(writer_key(1, 1)), w);
    EXPECT_TRUE(w->is_alive());
    EXPECT_TRUE(w->incompatible_qos);
    EXPECT_EQ(w->get_status_message(), message);
}

// A handler takes at most eight samples per call; a burst of more must still be handled whole,
// without waiting for a later delivery.
TEST_F(MonitorTest, ABurstLargerThanOneTakeIsHandledWhole) {
    {
        // Hold the handlers on the monitor's lock so that the next ten samples pile up behind
        // the one being handled and reach the reader as one notification.
        std::unique_lock<std::mutex> hold(monitor()->lock);
        inject_writer(writer_key(1, 0), publication("t", "T"));
        // The pause gives the listener thread time to start on writer 0 and block on the held lock
        // before the ten arrive.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (uint8_t i = 1; i <= 10; ++i) inject_writer(writer_key(1, i), publication("t", "T"));
    }
    flush();
    // The count is writer 0 plus the ten queued ones. With eight taken per call, the last two need
    // a second take within the same notification.
    EXPECT_EQ(monitor()->writers.size(), 11u);
}

}  // namespace
