// Monitoring samples as Cyclone DDS hands them over, built from the fuzz input (every number
// and kind as it comes, names and metastring of any length or missing, sequences of any
// length), converted into the library's description and statistics layouts.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <deque>
#include <string>
#include <type_traits>
#include <vector>

#include "cyclone/monitoring_conversion.h"

namespace {

// Caps on generated sizes. A metastring may reach 80 KiB, far longer than any name.
constexpr size_t kMaxOctets = 1024;
constexpr size_t kMaxName = 1024;
constexpr size_t kMaxMetastring = 80 * 1024;
constexpr size_t kMaxRepresentations = 40;

// The texts and sequences a sample points to; they live as long as the sample (a deque keeps
// its elements in place as it grows).
struct Storage {
    std::deque<std::string> texts;
    std::deque<std::vector<uint8_t>> octets;
    std::deque<std::vector<int16_t>> representations;
};

// Every byte of a plain sample from the input; members that are pointers or booleans are set
// afterwards by the caller.
template <typename Wire>
Wire raw_sample(FuzzedDataProvider &input) {
    // memcpy into Wire below is defined only for trivially copyable types, and this check enforces
    // that at compile time.
    static_assert(std::is_trivially_copyable<Wire>::value, "plain wire type expected");
    std::vector<uint8_t> bytes = input.ConsumeBytes<uint8_t>(sizeof(Wire));
    // Zero padding when the input runs short keeps every byte of the sample defined.
    bytes.resize(sizeof(Wire));
    Wire sample;
    std::memcpy(&sample, bytes.data(), sizeof sample);
    return sample;
}

char *text_or_null(FuzzedDataProvider &input, Storage &storage, size_t max_length) {
    // A true flag gives a missing (null) text. Otherwise the text has 0 to max_length characters,
    // is terminated, and stays in storage.
    if (input.ConsumeBool()) return nullptr;
    storage.texts.push_back(input.ConsumeRandomLengthString(max_length));
    return storage.texts.back().data();
}

void set_user_data(FuzzedDataProvider &input, Storage &storage, dds_sequence_octet &seq) {
    storage.octets.push_back(
        input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, kMaxOctets)));
    std::vector<uint8_t> &octets = storage.octets.back();
    // Length and maximum both equal the stored size. An empty vector gives a null buffer with
    // length 0.
    seq._length = seq._maximum = static_cast<uint32_t>(octets.size());
    seq._buffer = octets.empty() ? nullptr : octets.data();
    // _release false marks the buffer as not owned by the sequence, because Storage frees it.
    seq._release = false;
}

void set_representation(FuzzedDataProvider &input, Storage &storage,
                        VodazadaMonitoring_DataRepresentationIdSeq &seq) {
    std::vector<int16_t> ids(input.ConsumeIntegralInRange<size_t>(0, kMaxRepresentations));
    for (int16_t &id : ids) id = input.ConsumeIntegral<int16_t>();
    // Moved in first and then read back through back(), because the moved-from ids no longer holds
    // the values.
    storage.representations.push_back(std::move(ids));
    std::vector<int16_t> &stored = storage.representations.back();
    seq._length = seq._maximum = static_cast<uint32_t>(stored.size());
    seq._buffer = stored.empty() ? nullptr : stored.data();
    seq._release = false;
}

template <typename Wire>
void set_endpoint_members(FuzzedDataProvider &input, Storage &storage, Wire &sample) {
    sample.type_name = text_or_null(input, storage, kMaxName);
    sample.topic_name = text_or_null(input, storage, kMaxName);
    // The flag and the text are drawn separately, so a sample can have the flag clear with a text
    // present, or the flag set with no text.
    sample.has_metastring = input.ConsumeBool();
    sample.metastring = text_or_null(input, storage, kMaxMetastring);
    // A set flag with a null text gets an empty literal, so has_metastring true always comes with
    // a pointer. For example, flag true and text_or_null null yield "".
    if (sample.has_metastring && sample.metastring == nullptr) sample.metastring = const_cast<char *>("");
    set_user_data(input, storage, sample.qos.user_data.value);
    set_representation(input, storage, sample.qos.representation);
}

void convert_one(FuzzedDataProvider &input) {
    // Declared before any sample, so the texts and sequences outlive both the sample and out,
    // which end with their case.
    Storage storage;
    // Six choices. 0 to 2 build descriptions whose pointers and booleans are set by hand; 3 to 5
    // hand raw bytes straight to the statistics converters. The default takes only 5.
    switch (input.ConsumeIntegralInRange(0, 5)) {
    case 0: {
        auto sample = raw_sample<VodazadaMonitoring_DomainParticipantDescription>(input);
        // Booleans are drawn on their own because a raw byte other than 0 or 1 is not a valid
        // bool.
        sample.qos.entity_factory.autoenable_created_entities = input.ConsumeBool();
        set_user_data(input, storage, sample.qos.user_data.value);
        DDSMonitoring_DomainParticipantDescription out;
        norvadds::convert_description(sample, out);
        break;
    }
    case 1: {
        auto sample = raw_sample<VodazadaMonitoring_DataWriterDescription>(input);
        sample.qos.writer_data_lifecycle.autodispose_unregistered_instances = input.ConsumeBool();
        set_endpoint_members(input, storage, sample);
        norvadds::OwnedWriterDescription out;
        norvadds::convert_description(sample, out);
        break;
    }
    case 2: {
        auto sample = raw_sample<VodazadaMonitoring_DataReaderDescription>(input);
        // A reference, so the five flags below are written into the sample itself.
        auto &consistency = sample.qos.type_consistency;
        consistency.ignore_sequence_bounds = input.ConsumeBool();
        consistency.ignore_string_bounds = input.ConsumeBool();
        consistency.ignore_member_names = input.ConsumeBool();
        consistency.prevent_type_widening = input.ConsumeBool();
        consistency.force_type_validation = input.ConsumeBool();
        set_endpoint_members(input, storage, sample);
        norvadds::OwnedReaderDescription out;
        norvadds::convert_description(sample, out);
        break;
    }
    case 3: {
        DDSMonitoring_SimpleDomainParticipantEntityStatistics out;
        // The temporary sample lives until this call returns.
        norvadds::convert_statistics(
            raw_sample<VodazadaMonitoring_DomainParticipantEntityStatistics>(input), out);
        break;
    }
    case 4: {
        DDSMonitoring_SimpleDataWriterEntityStatistics out;
        norvadds::convert_statistics(raw_sample<VodazadaMonitoring_DataWriterEntityStatistics>(input),
                                     out);
        break;
    }
    default: {
        DDSMonitoring_SimpleDataReaderEntityStatistics out;
        norvadds::convert_statistics(raw_sample<VodazadaMonitoring_DataReaderEntityStatistics>(input),
                                     out);
    }
    }
}

}  // namespace

// Each input makes exactly one conversion, and bytes left after it go unused.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider input(data, size);
    convert_one(input);
    return 0;
}
