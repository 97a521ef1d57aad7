// Cost per sample of the whole delivery path: inject, listener notification, take and return of
// the loan. The listener takes at most 1 or at most 8 samples per take until none is left.
// Prints ns_per_sample (wall time over the samples delivered).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "norvadds/dds.h"
#include "norvadds/testing.h"

namespace {

constexpr const char *kReader = dds_DATAWRITER_STATISTICS_READER;
constexpr int kSamplesPerIteration = 1000;

// What the listener needs, reached through the reader's context slot 0. The sequences are reused
// by every call, as calls of one reader never overlap.
struct Consumer {
    int32_t max_per_take;
    dds_DataSeq *data = dds_DataSeq_create(8);
    dds_SampleInfoSeq *infos = dds_SampleInfoSeq_create(8);
    std::atomic<uint64_t> taken{0};

    ~Consumer() {
        dds_DataSeq_delete(data);
        dds_SampleInfoSeq_delete(infos);
    }
};

void draining_listener(const dds_DataReader *reader) {
    auto *consumer = static_cast<Consumer *>(dds_Entity_get_context(reader, 0));
    while (dds_DataReader_take(reader, consumer->data, consumer->infos, consumer->max_per_take,
                               dds_ANY_SAMPLE_STATE, dds_ANY_VIEW_STATE,
                               dds_ANY_INSTANCE_STATE) == dds_RETCODE_OK) {
        consumer->taken += dds_DataSeq_length(consumer->data);
        dds_DataReader_return_loan(reader, consumer->data, consumer->infos);
    }
}

// The library on the in-process transport with one participant, shut down at the end.
class InProcessLibrary {
public:
    InProcessLibrary() {
        char path[] = "/tmp/bench-delivery-XXXXXX";
        int fd = mkstemp(path);
        const char yaml[] = "DDS:\n  transport: none\nMONITORING:\n  subscription: true\n";
        if (fd < 0 || write(fd, yaml, sizeof yaml - 1) != static_cast<ssize_t>(sizeof yaml - 1))
            std::abort();
        close(fd);
        config_file_ = path;
        setenv("VODAZADA_CONFIG", path, 1);
        participant_ = dds_DomainParticipantFactory_create_participant(
            dds_DomainParticipantFactory_get_instance(), 0, nullptr, nullptr, 0);
        if (participant_ == nullptr) std::abort();
    }
    ~InProcessLibrary() {
        dds_DomainParticipantFactory_shutdown();
        unlink(config_file_.c_str());
    }

    dds_DataReader *reader(const char *name) {
        return dds_Subscriber_get_contained_datareader_by_name(
            dds_DomainParticipant_get_builtin_subscriber(participant_), name);
    }

private:
    std::string config_file_;
    dds_DomainParticipant *participant_ = nullptr;
};

void BM_InjectListenTakeReturn(benchmark::State &state) {
    InProcessLibrary library;
    Consumer consumer;
    consumer.max_per_take = static_cast<int32_t>(state.range(0));
    dds_DataReader *reader = library.reader(kReader);
    dds_Entity_set_context(reader, 0, &consumer);
    dds_DataReaderListener listener = {};
    listener.on_data_available = draining_listener;
    dds_DataReader_set_listener(reader, &listener, dds_DATA_AVAILABLE_STATUS);

    DDSMonitoring_SimpleDataWriterEntityStatistics sample = {};
    unsigned char key[16] = {1};
    uint64_t injected = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int i = 0; i < kSamplesPerIteration; ++i) {
            sample.sent_sample_count.value = ++injected;
            norvadds_testing_inject(kReader, &sample, key);
        }
        norvadds_testing_flush();
    }
    std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;

    if (consumer.taken != injected) state.SkipWithError("not every sample was taken");
    state.SetItemsProcessed(static_cast<int64_t>(injected));
    state.counters["ns_per_sample"] = elapsed.count() / static_cast<double>(injected);
}

BENCHMARK(BM_InjectListenTakeReturn)->ArgName("max_per_take")->Arg(1)->Arg(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
