// Samples delivered to the monitor's ten readers on the in-process transport, as the network
// would deliver them: the fuzz input is a sequence of (reader, instance key, sample bytes),
// where a sample's texts, representation sequence and match info, or a node list's serialized
// bytes, are filled from the input too. The
// monitor's handlers and validation run on each; afterwards every record's names must still be
// terminated within their fields.
#include <fuzzer/FuzzedDataProvider.h>

#include <norvadds/testing.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "../app/monitor_yaml.h"
#include "fuzz_file.h"
#include "orrery_config.h"
#include "orrery_logger.h"
#include "orrery_monitor.h"
#include "sample_types.h"

namespace {

constexpr size_t kMaxName = 600;
constexpr size_t kMaxRepresentations = 40;
constexpr size_t kMaxPartitions = 80;
constexpr size_t kMaxSerialized = 4096;
constexpr dds_TopicKeyKind kKeyKinds[] = {dds_TOPIC_KEY_UNKNOWN, dds_TOPIC_WITH_KEY, dds_TOPIC_NO_KEY};
constexpr dds_TypeInformationKind kTypeInformationKinds[] = {
    dds_TYPE_INFORMATION_UNKNOWN, dds_TYPE_INFORMATION_ANNOUNCED, dds_TYPE_INFORMATION_ABSENT};
constexpr uint8_t kEntityKinds[] = {0x00, 0x02, 0x03, 0x04, 0x07, 0xc1, 0xc2, 0xc7};

// A key from a small set, so that samples of one input often meet on the same participant,
// writer or reader; or any 16 bytes.
DDS_EntityKey_t instance_key(FuzzedDataProvider &input) {
    DDS_EntityKey_t key{};
    if (input.ConsumeBool()) {
        std::vector<uint8_t> bytes = input.ConsumeBytes<uint8_t>(sizeof key.value);
        bytes.resize(sizeof key.value);
        std::memcpy(key.value, bytes.data(), sizeof key.value);
        return key;
    }
    std::memset(key.value, 0x10 + input.ConsumeIntegralInRange(0, 3), 12);
    key.value[14] = input.ConsumeIntegralInRange<uint8_t>(0, 3);
    key.value[15] = input.PickValueInArray(kEntityKinds);
    if (input.ConsumeBool()) reverse_entity_id(&key);
    return key;
}

// The sample's texts, representation sequences, match infos and serialized bytes, owned until the
// sample is delivered.
struct Storage {
    std::deque<std::string> texts;
    std::vector<uint8_t> serialized;
    std::vector<dds_DataRepresentationIdSeq *> representations;
    std::vector<dds_EndpointMatchInfo *> match_infos;
    ~Storage() {
        for (dds_DataRepresentationIdSeq *seq : representations) dds_DataRepresentationIdSeq_delete(seq);
        for (dds_EndpointMatchInfo *info : match_infos) dds_EndpointMatchInfo_delete(info);
    }
};

void set_pointer(std::vector<uint8_t> &sample, size_t offset, void *pointer) {
    std::memcpy(sample.data() + offset, &pointer, sizeof pointer);
}

// Every byte from the input; the sample's own key (its first 16 bytes) is the instance key,
// with or without its entity id reversed, or left as it came.
std::vector<uint8_t> sample_bytes(FuzzedDataProvider &input, const norvadds::SampleType &type,
                                  const DDS_EntityKey_t &key, Storage &storage) {
    if (type.serialized) {
        storage.serialized = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, kMaxSerialized));
        dds_SerializedSample serialized{static_cast<uint32_t>(storage.serialized.size()), storage.serialized.data()};
        std::vector<uint8_t> sample(sizeof serialized);
        std::memcpy(sample.data(), &serialized, sizeof serialized);
        return sample;
    }
    std::vector<uint8_t> sample = input.ConsumeBytes<uint8_t>(type.size);
    sample.resize(type.size);
    int own_key = input.ConsumeIntegralInRange(0, 2);
    DDS_EntityKey_t copy = key;
    if (own_key == 2) reverse_entity_id(&copy);
    if (own_key > 0) std::memcpy(sample.data(), copy.value, sizeof copy.value);
    for (size_t offset : type.text_offsets) {
        char *text = nullptr;
        if (input.ConsumeBool()) {
            storage.texts.push_back(input.ConsumeRandomLengthString(kMaxName));
            text = storage.texts.back().data();
        }
        set_pointer(sample, offset, text);
    }
    for (size_t offset : type.representation_offsets) {
        dds_DataRepresentationIdSeq *seq = nullptr;
        if (input.ConsumeBool()) {
            uint32_t length = input.ConsumeIntegralInRange<uint32_t>(0, kMaxRepresentations);
            seq = dds_DataRepresentationIdSeq_create(length);
            for (uint32_t i = 0; i < length; ++i)
                dds_DataRepresentationIdSeq_append(seq, input.ConsumeIntegral<int16_t>());
            storage.representations.push_back(seq);
        }
        set_pointer(sample, offset, seq);
    }
    for (size_t offset : type.match_info_offsets) {
        dds_EndpointMatchInfo *info = nullptr;
        if (input.ConsumeBool()) {
            info = dds_EndpointMatchInfo_create();
            size_t count = input.ConsumeIntegralInRange<size_t>(0, kMaxPartitions);
            for (size_t i = 0; i < count; ++i)
                dds_EndpointMatchInfo_add_partition(info, input.ConsumeRandomLengthString(kMaxName).c_str());
            dds_EndpointMatchInfo_set_partitions_omitted(info, input.ConsumeIntegral<uint32_t>());
            dds_EndpointMatchInfo_set_key_kind(info, input.PickValueInArray(kKeyKinds));
            dds_EndpointMatchInfo_set_type_information(info, input.PickValueInArray(kTypeInformationKinds));
            storage.match_infos.push_back(info);
        }
        set_pointer(sample, offset, info);
    }
    return sample;
}

void deliver(FuzzedDataProvider &input) {
    const std::vector<norvadds::SampleType> &types = norvadds::builtin_sample_types();
    const norvadds::SampleType &type = types[input.ConsumeIntegralInRange<size_t>(0, types.size() - 1)];
    DDS_EntityKey_t key = instance_key(input);
    if (input.ConsumeIntegralInRange(0, 7) == 0) {  // disposed or unregistered
        norvadds_testing_inject(type.reader_name, nullptr, key.value);
        return;
    }
    Storage storage;
    std::vector<uint8_t> sample = sample_bytes(input, type, key, storage);
    norvadds_testing_inject(type.reader_name, sample.data(), key.value);
}

bool terminated(const char *field, size_t size) { return std::memchr(field, '\0', size) != nullptr; }

template <typename Record>
void check_endpoint_names(const Record *record) {
    if (!terminated(record->topic_name, sizeof record->topic_name) ||
        !terminated(record->type_name, sizeof record->type_name))
        std::abort();
}

void check_records(orrery_monitor *monitor) {
    std::lock_guard<std::mutex> lock(monitor->lock);
    monitor->participants.walk([](const DomainParticipantInfo *participant) {
        if (!terminated(participant->host_address, sizeof participant->host_address)) std::abort();
    });
    monitor->writers.walk(check_endpoint_names<DataWriterInfo>);
    monitor->readers.walk(check_endpoint_names<DataReaderInfo>);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    setenv("MONITOR_CONFIG", fuzz::write_file("monitor.yaml", monitor_yaml::valid("debug")).c_str(), 1);
    setenv("VODAZADA_CONFIG", fuzz::write_file("library.yaml", "DDS:\n  transport: none\n").c_str(), 1);
    if (!orrery_config_init() || !orrery_logger_init()) std::abort();
    return 0;
}

// A fresh monitor for each input, so that records of earlier inputs neither pile up nor hide
// a fault.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    orrery_monitor_init(nullptr);
    orrery_monitor *monitor = orrery_monitor_get_instance();
    if (monitor == nullptr) std::abort();
    FuzzedDataProvider input(data, size);
    while (input.remaining_bytes() > 0) deliver(input);
    norvadds_testing_flush();
    check_records(monitor);
    orrery_monitor_shutdown();
    return 0;
}
