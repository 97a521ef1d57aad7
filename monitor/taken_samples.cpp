/*
 * Wraps one loaned take from a reader and derives entity keys from instance handles or sample
 * bytes; show_to_tap forwards each sample to the sample tap.
 */
#include "taken_samples.h"

#include <cstring>

#include "sample_tap.h"

// The take in the initializer relies on data_ and infos_ being declared before taken_; reordering
// those members would pass unset sequences.
TakenSamples::TakenSamples(const dds_DataReader *reader, int32_t max_samples)
    : reader_(reader),
      data_(dds_DataSeq_create(SEQUENCE_CAPACITY)),
      infos_(dds_SampleInfoSeq_create(SEQUENCE_CAPACITY)),
      taken_(dds_DataReader_take(reader, data_, infos_, max_samples, dds_ANY_SAMPLE_STATE,
                                 dds_ANY_VIEW_STATE, dds_ANY_INSTANCE_STATE) == dds_RETCODE_OK) {}

TakenSamples::~TakenSamples() {
    // The loan is returned only after a successful take, but both sequences are deleted either
    // way.
    if (taken_) dds_DataReader_return_loan(reader_, data_, infos_);
    dds_DataSeq_delete(data_);
    dds_SampleInfoSeq_delete(infos_);
}

namespace {

DDS_EntityKey_t key_from_bytes(const void *bytes, bool reversed) {
    DDS_EntityKey_t key;
    memcpy(key.value, bytes, sizeof key.value);
    if (reversed) reverse_entity_id(&key);
    return key;
}

}  // namespace

DDS_EntityKey_t key_from_instance(const dds_SampleInfo *info, bool reversed) {
    return key_from_bytes(info->instance_handle, reversed);
}

DDS_EntityKey_t key_from_sample(const void *sample, bool reversed) {
    return key_from_bytes(sample, reversed);
}

void TakenSamples::show_to_tap(uint32_t index) const {
    if (!sample_tap_active()) return;
    const dds_SampleInfo *sample_info = info(index);
    // A sample without info or instance handle has no key to report and is not shown.
    if (sample_info == nullptr || sample_info->instance_handle == nullptr) return;
    const void *sample = carries_data(sample_info, data(index)) ? data(index) : nullptr;
    sample_tap_show(dds_DataReader_get_name(reader_), sample, sample_info->instance_handle);
}

bool carries_data(const dds_SampleInfo *info, const void *data) {
    return info != nullptr && info->valid_data != 0 && data != nullptr;
}
