// Creation and destruction of the monitor: failures with their messages, the singleton rules,
// no sample lost at start-up, and a stress run of every handler against concurrent readers.
#include <atomic>
#include <thread>

#include "../app/monitor_yaml.h"
#include "monitor_fixture.h"
#include "orrery_config.h"
#include "orrery_logger.h"

using namespace monitor_test;
using test_support::capture_stdout;
using test_support::log_texts;

namespace {

// Configuration and logger only; each test creates the monitor itself.
class MonitorLifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("MONITOR_CONFIG", dir.write("monitor.yaml", monitor_yaml::valid("info")).c_str(), 1);
        ASSERT_TRUE(orrery_config_init());
        ASSERT_TRUE(orrery_logger_init());
    }
    void TearDown() override {
        orrery_monitor_shutdown();
        orrery_config_shutdown();
        orrery_logger_shutdown();
        dds_DomainParticipantFactory_shutdown();
    }
    test_support::TempDir dir;
};

TEST_F(MonitorLifecycle, WithoutMonitoringReadersCreationFailsAndShutsTheLibraryDown) {
    test_support::use_inprocess_dds(dir, false);
    std::string output = capture_stdout([] { orrery_monitor_init(nullptr); });
    EXPECT_EQ(orrery_monitor_get_instance(), nullptr);
    EXPECT_EQ(log_texts(output),
              (std::vector<std::string>{
                  "Monitor Cannot get monitoring datareaders. Please check monitoring subscription is enabled"}));
    dds_ParticipantBuiltinTopicData sample{};
    unsigned char key[16] = {1};
    EXPECT_NE(norvadds_testing_inject(dds_BUILTIN_PARTICIPANT_READER, &sample, key), dds_RETCODE_OK)
        << "the participant is gone with the factory";
}

TEST_F(MonitorLifecycle, AParticipantTheLibraryCannotCreateIsReported) {
    setenv("VODAZADA_CONFIG", dir.write("dds.yaml", "DDS:\n  transport: cyclone\n"
                                                        "  cyclone_config: file:///nonexistent/c.xml\n").c_str(), 1);
    std::string output = capture_stdout([] { orrery_monitor_init(nullptr); });
    EXPECT_EQ(orrery_monitor_get_instance(), nullptr);
    EXPECT_EQ(log_texts(output).back(), "Monitor Cannot create DomainParticipant") << output;
}

TEST_F(MonitorLifecycle, AnInvalidLibraryConfigurationLeavesNoFactory) {
    setenv("VODAZADA_CONFIG", dir.write("dds.yaml", "DDS:\n  transport: carrier-pigeon\n").c_str(), 1);
    std::string output = capture_stdout([] { orrery_monitor_init(nullptr); });
    EXPECT_EQ(orrery_monitor_get_instance(), nullptr);
    EXPECT_EQ(log_texts(output).back(), "Monitor Cannot initialize DomainParticipantFactory") << output;
}

TEST_F(MonitorLifecycle, InitTwiceKeepsTheInstanceAndShutdownTwiceIsHarmless) {
    test_support::use_inprocess_dds(dir);
    orrery_monitor_shutdown();
    orrery_monitor_init(nullptr);
    orrery_monitor *first = orrery_monitor_get_instance();
    ASSERT_NE(first, nullptr);
    orrery_monitor_init(nullptr);
    EXPECT_EQ(orrery_monitor_get_instance(), first);

    inject_participant(make_key(1), "name=x;");  // a null table: handled without callbacks
    norvadds_testing_flush();
    EXPECT_EQ(first->participants.size(), 1u);
    orrery_monitor_shutdown();
    EXPECT_EQ(orrery_monitor_get_instance(), nullptr);
    orrery_monitor_shutdown();
}

// Discovery samples of entities that already exist arrive at once and are not repeated: every
// one delivered while the monitor is being created must end up in the registries.
TEST_F(MonitorLifecycle, NoSampleIsLostWhileTheMonitorIsBeingCreated) {
    test_support::use_inprocess_dds(dir);
    const int writers = 300;
    std::thread network([&] {
        // Deliver as soon as the participant exists, that is during creation.
        dds_PublicationBuiltinTopicData sample = publication("t", "T");
        int sent = 0;
        while (sent < writers) {
            DDS_EntityKey_t key = writer_key(1, 0);
            key.value[12] = static_cast<uint8_t>(sent >> 8);
            key.value[13] = static_cast<uint8_t>(sent);
            reverse_entity_id(&key);
            if (norvadds_testing_inject(dds_BUILTIN_PUBLICATIONS_READER, &sample, key.value) == dds_RETCODE_OK)
                ++sent;
        }
    });
    orrery_monitor_listener listener = CallbackLog::listener();
    orrery_monitor_init(&listener);
    network.join();
    norvadds_testing_flush();
    ASSERT_NE(orrery_monitor_get_instance(), nullptr);
    EXPECT_EQ(orrery_monitor_get_instance()->writers.size(), static_cast<size_t>(writers));
}

// Several threads deliver on all nine readers while another reads records and walks the
// registries under the monitor's lock. Run under ThreadSanitizer to prove the locking.
TEST_F(MonitorLifecycle, StressOfAllHandlersAgainstConcurrentReads) {
    test_support::use_inprocess_dds(dir);
    orrery_monitor_listener listener = CallbackLog::listener();
    orrery_monitor_init(&listener);
    orrery_monitor *monitor = orrery_monitor_get_instance();
    ASSERT_NE(monitor, nullptr);

    std::atomic<bool> stop{false};
    std::thread ui([&] {
        // Under the lock a record is only ever seen whole: registered with its names, and with
        // a status message only together with the flag it reports. Records are never removed
        // while the monitor runs, so no read sees fewer writers than the one before.
        size_t writers_before = 0;
        while (!stop) {
            {
                std::lock_guard<std::mutex> lock(monitor->lock);
                size_t writers_now = 0;
                monitor->writers.walk([&](DataWriterInfo *w) {
                    ++writers_now;
                    EXPECT_STREQ(w->topic_name, "stress");
                    EXPECT_TRUE(w->get_status_message().empty() || w->incompatible_qos || w->inconsistent_topic);
                });
                monitor->participants.walk([&](DomainParticipantInfo *p) {
                    EXPECT_TRUE(p->name.empty() || p->name.rfind("Participant (", 0) == 0) << p->name;
                });
                EXPECT_GE(writers_now, writers_before);
                writers_before = writers_now;
            }
            // Like the window, which reads between events, not in a loop on the lock.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::vector<std::thread> network;
    for (uint8_t t = 1; t <= 3; ++t) {
        network.emplace_back([t] {
            char topic[] = "stress";
            char type[] = "T";
            for (uint8_t i = 0; i < 20; ++i) {
                inject_participant(make_key(t), "name=s;");
                dds_PublicationBuiltinTopicData pub = publication("stress", "T");
                pub.reliability.kind = dds_BEST_EFFORT_RELIABILITY_QOS;
                inject_writer(writer_key(t, i), pub);
                dds_SubscriptionBuiltinTopicData sub = subscription("stress", "T");
                sub.reliability.kind = dds_RELIABLE_RELIABILITY_QOS;
                inject_reader(reader_key(t, i), sub);
                DDSMonitoring_DataWriterDescription wd{};
                wd.topic_name = topic;
                wd.type_name = type;
                inject_writer_description(writer_key(t, i), wd);
                DDSMonitoring_DataReaderDescription rd{};
                rd.topic_name = topic;
                rd.type_name = type;
                inject_reader_description(reader_key(t, i), rd);
                inject_participant_description(make_key(t), i, "name=s;");
                inject_participant_statistics(make_key(t), {});
                inject_writer_statistics(writer_key(t, i), {});
                inject_reader_statistics(reader_key(t, i), {});
                if (i % 5 == 4) dispose_participant(make_key(t));
            }
        });
    }
    for (std::thread &thread : network) thread.join();
    norvadds_testing_flush();
    stop = true;
    ui.join();
    EXPECT_EQ(monitor->writers.size(), 60u);
    EXPECT_EQ(monitor->readers.size(), 60u);
}

// Shutdown while the listener threads are busy validating writers and readers of one topic: a
// handler that runs once teardown has begun must never find the monitor gone. Several rounds,
// since the listener threads are mid-handler at a random moment of each.
TEST_F(MonitorLifecycle, ShutdownWhileDiscoveryIsHandledLetsNoHandlerFindTheMonitorGone) {
    test_support::use_inprocess_dds(dir);
    for (int round = 0; round < 300; ++round) {
        orrery_monitor_init(nullptr);
        ASSERT_NE(orrery_monitor_get_instance(), nullptr);
        std::atomic<bool> stop{false};
        std::atomic<int> delivered{0};
        std::thread network([&] {
            dds_PublicationBuiltinTopicData pub = publication("busy", "T");
            pub.reliability.kind = dds_BEST_EFFORT_RELIABILITY_QOS;
            dds_SubscriptionBuiltinTopicData sub = subscription("busy", "T");
            sub.reliability.kind = dds_RELIABLE_RELIABILITY_QOS;
            for (uint8_t i = 0; !stop; ++i) {
                bool sent = norvadds_testing_inject(dds_BUILTIN_PUBLICATIONS_READER, &pub,
                                                    writer_key(1, i).value) == dds_RETCODE_OK;
                sent = norvadds_testing_inject(dds_BUILTIN_SUBSCRIPTIONS_READER, &sub,
                                               reader_key(1, i).value) == dds_RETCODE_OK || sent;
                if (sent) ++delivered;
            }
        });
        while (delivered < 50 + round % 20 * 10) std::this_thread::yield();
        orrery_monitor_shutdown();
        EXPECT_EQ(orrery_monitor_get_instance(), nullptr);
        stop = true;
        network.join();
    }
}

}  // namespace

namespace {

TEST_F(MonitorLifecycle, TheParticipantAnnouncesItsNameAndUserData) {
    test_support::use_inprocess_dds(dir);
    orrery_monitor_init(nullptr);
    ASSERT_NE(orrery_monitor_get_instance(), nullptr);
    dds_DomainParticipant *participant = dds_DomainParticipantFactory_lookup_participant(
        dds_DomainParticipantFactory_get_instance(), ORRERY_CONFIG.load()->domain_id);
    ASSERT_NE(participant, nullptr);
    EXPECT_STREQ(dds_DomainParticipant_get_name(participant), "vodazada_monitor");
    dds_DomainParticipantQos qos{};
    ASSERT_EQ(dds_DomainParticipant_get_qos(participant, &qos), dds_RETCODE_OK);
    EXPECT_EQ(qos.user_data.size, 33u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(qos.user_data.value), 34),
              std::string("name=monitor;namespace=/vodazada;\0", 34));
    dds_DomainParticipantQos_finalize(&qos);
}

TEST_F(MonitorLifecycle, TheDiscoveryReadersPurgeDisposedSamplesAfterTenSeconds) {
    test_support::use_inprocess_dds(dir);
    orrery_monitor_init(nullptr);
    ASSERT_NE(orrery_monitor_get_instance(), nullptr);
    dds_Subscriber *subscriber = dds_DomainParticipant_get_builtin_subscriber(
        dds_DomainParticipantFactory_lookup_participant(dds_DomainParticipantFactory_get_instance(),
                                                        ORRERY_CONFIG.load()->domain_id));
    for (const char *name : {dds_BUILTIN_PARTICIPANT_READER, dds_BUILTIN_PUBLICATIONS_READER,
                             dds_BUILTIN_SUBSCRIPTIONS_READER}) {
        dds_DataReader *reader = dds_Subscriber_get_contained_datareader_by_name(subscriber, name);
        ASSERT_NE(reader, nullptr) << name;
        dds_DataReaderQos qos{};
        ASSERT_EQ(dds_DataReader_get_qos(reader, &qos), dds_RETCODE_OK) << name;
        const dds_Duration_t delay = qos.reader_data_lifecycle.autopurge_disposed_samples_delay;
        EXPECT_EQ(delay.sec, 10) << name;
        EXPECT_EQ(delay.nanosec, 0u) << name;
        dds_DataReaderQos_finalize(&qos);
    }
}

}  // namespace
