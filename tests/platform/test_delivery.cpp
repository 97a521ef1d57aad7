// Delivery of injected samples: listener threads, notification coalescing, take and loans, and
// how shutdown ends it all.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "inprocess_participant.h"

namespace {

using namespace std::chrono_literals;
using Keys = std::vector<unsigned char>; // first key byte of each sample one listener call took

// What one reader's listener did. The listener finds it through the reader's context slot 0.
struct Probe {
    int32_t max_per_take = dds_LENGTH_UNLIMITED;
    std::function<void()> after_take; // runs inside the call, after the take

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Keys> calls;
    std::vector<std::thread::id> threads;
    std::vector<const dds_DataReader *> readers;

    void wait_for_calls(size_t count) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return calls.size() >= count; });
    }
    std::vector<Keys> recorded_calls() {
        std::lock_guard lock(mutex);
        return calls;
    }
};

void recording_listener(const dds_DataReader *reader) {
    auto *probe = static_cast<Probe *>(dds_Entity_get_context(reader, 0));
    Keys keys;
    Loan loan;
    if (loan.take(reader, probe->max_per_take) == dds_RETCODE_OK) {
        for (uint32_t i = 0; i < loan.length(); ++i)
            keys.push_back(loan.info(i).instance_handle[0]);
        loan.give_back(reader);
    }
    {
        std::lock_guard lock(probe->mutex);
        probe->calls.push_back(keys);
        probe->threads.push_back(std::this_thread::get_id());
        probe->readers.push_back(reader);
    }
    probe->changed.notify_all();
    if (probe->after_take) probe->after_take();
}

// A door listeners wait at until the test opens it.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened_cv;
    bool opened = false;

    void open() {
        {
            std::lock_guard lock(mutex);
            opened = true;
        }
        opened_cv.notify_all();
    }
    // false when the gate stayed closed for the whole timeout.
    bool wait(std::chrono::seconds timeout = 30s) {
        std::unique_lock lock(mutex);
        return opened_cv.wait_for(lock, timeout, [&] { return opened; });
    }
};

// Probes and gates outlive the shutdown in TearDown, so no listener can reach a dead one.
class Delivery : public InProcessParticipant {
protected:
    void listen(const char *name, Probe &probe, dds_StatusMask mask = dds_DATA_AVAILABLE_STATUS) {
        dds_DataReader *target = reader(name);
        ASSERT_TRUE(dds_Entity_set_context(target, 0, &probe));
        dds_DataReaderListener listener = {};
        listener.on_data_available = recording_listener;
        ASSERT_EQ(dds_DataReader_set_listener(target, &listener, mask), dds_RETCODE_OK);
    }

    // A zeroed sample, large enough for every reader, whose writer statistics
    // sent_sample_count.value is key_byte like its key's bytes.
    static void inject(const char *name, unsigned char key_byte) {
        std::array<uint64_t, 256> sample = {};
        sample[offsetof(DDSMonitoring_SimpleDataWriterEntityStatistics, sent_sample_count) / 8] =
            key_byte;
        auto key = key_of(key_byte);
        ASSERT_EQ(norvadds_testing_inject(name, sample.data(), key.data()), dds_RETCODE_OK);
    }

    static constexpr const char *kStatistics = dds_DATAWRITER_STATISTICS_READER;
    Probe probe_;
    Probe other_probe_;
    Gate gate_;
};

TEST_F(Delivery, SampleReachesItsReadersListenerOnALibraryThread) {
    listen(kStatistics, probe_);
    listen(dds_BUILTIN_PUBLICATIONS_READER, other_probe_);
    inject(kStatistics, 7);
    // A reader without listener keeps its sample, and flush does not wait for it.
    inject(dds_DATAREADER_STATISTICS_READER, 9);
    norvadds_testing_flush();

    ASSERT_EQ(probe_.recorded_calls(), (std::vector<Keys>{{7}}));
    EXPECT_NE(probe_.threads[0], std::this_thread::get_id());
    EXPECT_EQ(probe_.readers[0], reader(kStatistics));
    EXPECT_TRUE(other_probe_.recorded_calls().empty());
    Loan loan;
    EXPECT_EQ(loan.take(reader(dds_DATAREADER_STATISTICS_READER), 1), dds_RETCODE_OK);
}

// 1 sample starts a call that blocks after its take; 10 more arrive meanwhile and queue one
// notification. Since samples remain and the listener took some, it is called again at once:
// 8 of them, oldest first, then the other 2. The queued notification finds nothing left.
TEST_F(Delivery, DeliveriesCoalesceAndAPartialTakeIsFollowedByAnotherCall) {
    probe_.max_per_take = 8;
    probe_.after_take = [this] { gate_.wait(); };
    listen(kStatistics, probe_);
    inject(kStatistics, 0);
    probe_.wait_for_calls(1);
    for (unsigned char key = 1; key <= 10; ++key) inject(kStatistics, key);
    gate_.open();
    norvadds_testing_flush();
    EXPECT_EQ(probe_.recorded_calls(), (std::vector<Keys>{{0}, {1, 2, 3, 4, 5, 6, 7, 8}, {9, 10}, {}}));

    inject(kStatistics, 11);
    norvadds_testing_flush();
    EXPECT_EQ(probe_.recorded_calls().back(), (Keys{11}));
}

// A listener that takes nothing is not called again until the next delivery.
TEST_F(Delivery, AListenerThatTakesNothingIsNotCalledInALoop) {
    probe_.max_per_take = 0;
    listen(kStatistics, probe_);
    inject(kStatistics, 1);
    norvadds_testing_flush();
    inject(kStatistics, 2);
    norvadds_testing_flush();
    EXPECT_EQ(probe_.recorded_calls().size(), 2u);
}

TEST_F(Delivery, UnlimitedTakeTakesEverySampleOldestFirst) {
    for (unsigned char key = 0; key < 20; ++key) inject(kStatistics, key);
    Loan loan;
    ASSERT_EQ(loan.take(reader(kStatistics), dds_LENGTH_UNLIMITED), dds_RETCODE_OK);
    ASSERT_EQ(loan.length(), 20u);
    for (uint32_t i = 0; i < 20; ++i) {
        EXPECT_EQ(loan.info(i).instance_handle[0], i);
        EXPECT_EQ(static_cast<DDSMonitoring_SimpleDataWriterEntityStatistics *>(loan.sample(i))
                      ->sent_sample_count.value,
                  i);
    }
    ASSERT_EQ(loan.give_back(reader(kStatistics)), dds_RETCODE_OK);
    EXPECT_EQ(loan.take(reader(kStatistics), dds_LENGTH_UNLIMITED), dds_RETCODE_NO_DATA);
}

TEST_F(Delivery, SampleWithoutDataCarriesOnlyItsKey) {
    auto key = key_of(0x3c);
    ASSERT_EQ(norvadds_testing_inject(dds_BUILTIN_PUBLICATIONS_READER, nullptr, key.data()),
              dds_RETCODE_OK);
    Loan loan;
    ASSERT_EQ(loan.take(reader(dds_BUILTIN_PUBLICATIONS_READER), 1), dds_RETCODE_OK);
    EXPECT_EQ(loan.sample(0), nullptr);
    EXPECT_EQ(loan.info(0).valid_data, 0);
    EXPECT_EQ(std::memcmp(loan.info(0).instance_handle, key.data(), key.size()), 0);
}

// The node lists' reader keeps each sample's bytes as they came, in a copy of its own.
TEST_F(Delivery, SerializedSampleIsDeliveredAsACopyOfItsBytes) {
    std::vector<unsigned char> bytes = {0, 1, 0, 0, 0xde, 0xad, 0xbe, 0xef, 0};
    dds_SerializedSample sample{static_cast<uint32_t>(bytes.size()), bytes.data()};
    auto key = key_of(0x5a);
    ASSERT_EQ(norvadds_testing_inject(dds_ROS_DISCOVERY_INFO_READER, &sample, key.data()),
              dds_RETCODE_OK);
    dds_SerializedSample empty{0, nullptr};
    ASSERT_EQ(norvadds_testing_inject(dds_ROS_DISCOVERY_INFO_READER, &empty, key.data()),
              dds_RETCODE_OK);
    bytes.assign(bytes.size(), 0xff);  // the caller's buffer is not the delivered one

    Loan first, second;
    ASSERT_EQ(first.take(reader(dds_ROS_DISCOVERY_INFO_READER), 1), dds_RETCODE_OK);
    const auto *taken = static_cast<const dds_SerializedSample *>(first.sample(0));
    ASSERT_EQ(taken->length, 9u);
    EXPECT_EQ(std::vector<unsigned char>(taken->data, taken->data + taken->length),
              (std::vector<unsigned char>{0, 1, 0, 0, 0xde, 0xad, 0xbe, 0xef, 0}));
    EXPECT_EQ(std::memcmp(first.info(0).instance_handle, key.data(), key.size()), 0);
    ASSERT_EQ(second.take(reader(dds_ROS_DISCOVERY_INFO_READER), 1), dds_RETCODE_OK);
    const auto *nothing = static_cast<const dds_SerializedSample *>(second.sample(0));
    EXPECT_EQ(nothing->length, 0u);
    EXPECT_EQ(nothing->data, nullptr);
    first.give_back(reader(dds_ROS_DISCOVERY_INFO_READER));
    second.give_back(reader(dds_ROS_DISCOVERY_INFO_READER));
}

TEST_F(Delivery, TakeRefusesSequencesStillOnLoan) {
    inject(kStatistics, 1);
    inject(kStatistics, 2);
    Loan loan;
    ASSERT_EQ(loan.take(reader(kStatistics), 1), dds_RETCODE_OK);
    EXPECT_EQ(loan.take(reader(kStatistics), 1), dds_RETCODE_PRECONDITION_NOT_MET);
    Loan other;
    EXPECT_EQ(dds_DataReader_take(reader(kStatistics), other.data, loan.infos, 1,
                                  dds_ANY_SAMPLE_STATE, dds_ANY_VIEW_STATE, dds_ANY_INSTANCE_STATE),
              dds_RETCODE_PRECONDITION_NOT_MET);
    // Both loans are left to the sequences' deletion, which frees them (checked by ASan).
    EXPECT_EQ(other.take(reader(kStatistics), 1), dds_RETCODE_OK);
}

TEST_F(Delivery, ListenerInstalledOnAReaderHoldingSamplesIsNotifiedAtOnce) {
    inject(kStatistics, 1);
    inject(kStatistics, 2);
    listen(kStatistics, probe_, 0); // without the data-available bit: never called
    norvadds_testing_flush();
    EXPECT_TRUE(probe_.recorded_calls().empty());

    listen(kStatistics, probe_);
    norvadds_testing_flush();
    EXPECT_EQ(probe_.recorded_calls(), (std::vector<Keys>{{1, 2}}));
}

// The first reader's listener returns only once the second's has run, or after 30 s.
TEST_F(Delivery, ListenersOfTwoReadersRunAtTheSameTime) {
    std::atomic<bool> saw_other_run{false};
    probe_.after_take = [&] { saw_other_run = gate_.wait(); };
    other_probe_.after_take = [this] { gate_.open(); };
    listen(dds_BUILTIN_PARTICIPANT_READER, probe_);
    listen(dds_BUILTIN_PUBLICATIONS_READER, other_probe_);
    inject(dds_BUILTIN_PARTICIPANT_READER, 1);
    probe_.wait_for_calls(1);
    inject(dds_BUILTIN_PUBLICATIONS_READER, 2);
    norvadds_testing_flush();
    EXPECT_TRUE(saw_other_run);
}

TEST_F(Delivery, CallsOfOneReaderNeverOverlap) {
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    probe_.max_per_take = 1;
    probe_.after_take = [&] {
        if (++running > 1) overlapped = true;
        std::this_thread::sleep_for(1ms);
        --running;
    };
    listen(kStatistics, probe_);
    auto inject_some = [] {
        for (int i = 0; i < 50; ++i) inject(kStatistics, 1);
    };
    std::thread first(inject_some), second(inject_some);
    first.join();
    second.join();
    norvadds_testing_flush();
    EXPECT_FALSE(overlapped);
}

TEST_F(Delivery, FlushReturnsWhileOtherThreadsKeepInjecting) {
    listen(kStatistics, probe_);
    std::atomic<bool> stop{false};
    std::thread injector([&] {
        while (!stop) inject(kStatistics, 1);
    });
    for (int i = 0; i < 3; ++i) norvadds_testing_flush();
    stop = true;
    injector.join();
}

TEST_F(Delivery, ShutdownWaitsForRunningListenersAndDropsPendingNotifications) {
    std::atomic<bool> shutting_down{false}, finished{false}, ran_after_shutdown{false};
    std::atomic<bool> shutdown_returned{false};
    probe_.after_take = [&] {
        if (shutdown_returned) ran_after_shutdown = true;
        while (!shutting_down) std::this_thread::yield();
        std::this_thread::sleep_for(100ms);
        finished = true;
    };
    listen(kStatistics, probe_);
    inject(kStatistics, 1);
    probe_.wait_for_calls(1);
    inject(kStatistics, 2); // queues a notification that shutdown drops

    shutting_down = true;
    ASSERT_EQ(dds_DomainParticipantFactory_shutdown(), dds_RETCODE_OK);
    shutdown_returned = true;
    EXPECT_TRUE(finished);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(probe_.recorded_calls().size(), 1u);
    EXPECT_FALSE(ran_after_shutdown);
}

TEST_F(Delivery, ShutdownFromAListenerIsRefusedWithAnError) {
    std::atomic<dds_ReturnCode_t> result{dds_RETCODE_OK};
    probe_.after_take = [&] { result = dds_DomainParticipantFactory_shutdown(); };
    listen(kStatistics, probe_);
    std::string output = test_support::capture_stdout([] {
        inject(kStatistics, 1);
        norvadds_testing_flush();
    });
    EXPECT_EQ(result, dds_RETCODE_PRECONDITION_NOT_MET);
    EXPECT_NE(output.find("ERROR"), std::string::npos) << output;
    EXPECT_NE(output.find("shutdown"), std::string::npos) << output;
    EXPECT_NE(dds_DomainParticipantFactory_get_instance(), nullptr);
}

TEST_F(Delivery, CallsAfterShutdownFailCleanly) {
    inject(kStatistics, 1);
    Loan loan;
    ASSERT_EQ(loan.take(reader(kStatistics), 1), dds_RETCODE_OK);
    dds_DataReader *stale = reader(kStatistics);
    ASSERT_EQ(dds_DomainParticipantFactory_shutdown(), dds_RETCODE_OK);
    EXPECT_EQ(dds_DomainParticipantFactory_shutdown(), dds_RETCODE_OK);

    EXPECT_EQ(dds_DataReader_return_loan(stale, loan.data, loan.infos),
              dds_RETCODE_ALREADY_DELETED);
    Loan fresh;
    EXPECT_EQ(fresh.take(stale, 1), dds_RETCODE_ALREADY_DELETED);
    dds_DataReaderListener listener = {};
    EXPECT_EQ(dds_DataReader_set_listener(stale, &listener, 0), dds_RETCODE_ALREADY_DELETED);
    dds_DataReaderQos qos;
    EXPECT_EQ(dds_DataReader_get_qos(stale, &qos), dds_RETCODE_ALREADY_DELETED);
    EXPECT_EQ(dds_DataReader_get_name(stale), nullptr);
    EXPECT_FALSE(dds_Entity_set_context(stale, 0, &qos));
    EXPECT_EQ(dds_Entity_get_context(participant_, 0), nullptr);
    EXPECT_EQ(dds_DomainParticipant_get_name(participant_), nullptr);
    EXPECT_EQ(dds_DomainParticipant_get_builtin_subscriber(participant_), nullptr);
    EXPECT_EQ(dds_Subscriber_get_contained_datareader_by_name(subscriber_, kStatistics), nullptr);
    EXPECT_EQ(dds_DomainParticipantFactory_create_participant(factory_, 0, nullptr, nullptr, 0),
              nullptr);
    auto key = key_of(1);
    EXPECT_EQ(norvadds_testing_inject(kStatistics, nullptr, key.data()),
              dds_RETCODE_PRECONDITION_NOT_MET);
    norvadds_testing_flush();
    // The loan taken before shutdown is still freed with its sequences (checked by ASan).
}

}  // namespace
