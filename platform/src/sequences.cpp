/*
 * Backs the C sequence API with std::vector. create reserves at most kLargestInitialMaximum
 * entries, length and get read the vectors with range checks, and delete releases whatever is on
 * loan. A dds_SampleInfoSeq keeps each sample's 16-byte key beside its info and points the info's
 * instance handle into that key.
 */
#include "sequences.h"

#include <algorithm>

namespace {

// The initial maximum is only a hint, as sequences grow when needed; capping it keeps a careless
// value from reserving huge amounts of memory.
constexpr uint32_t kLargestInitialMaximum = 4096;

// For example, a requested maximum of 10000 reserves 4096 entries, and 0 reserves none.
uint32_t initial_capacity(uint32_t maximum) { return std::min(maximum, kLargestInitialMaximum); }

}  // namespace

void dds_DataSeq::release_loan() {
    // With no samples, type is never read, so a sequence that take never filled releases without
    // one.
    for (void *sample : samples) type->destroy(sample);
    samples.clear();
}

void dds_SampleInfoSeq::reserve(std::size_t count) {
    infos.reserve(count);
    keys.reserve(count);
}

void dds_SampleInfoSeq::append(const dds_SampleInfo &info, const norvadds::InstanceKey &key) {
    keys.push_back(key);
    infos.push_back(info);
    // The handle points into keys and stays valid only while keys does not reallocate, which the
    // reserve in take prevents.
    infos.back().instance_handle = keys.back().data();
}

void dds_SampleInfoSeq::clear() {
    infos.clear();
    keys.clear();
}

extern "C" {

dds_DataSeq *dds_DataSeq_create(uint32_t maximum) {
    auto *seq = new dds_DataSeq;
    seq->samples.reserve(initial_capacity(maximum));
    return seq;
}

uint32_t dds_DataSeq_length(const dds_DataSeq *seq) {
    return seq == nullptr ? 0 : static_cast<uint32_t>(seq->samples.size());
}

void *dds_DataSeq_get(const dds_DataSeq *seq, uint32_t index) {
    if (seq == nullptr || index >= seq->samples.size()) return nullptr;
    return seq->samples[index];
}

void dds_DataSeq_delete(dds_DataSeq *seq) {
    if (seq == nullptr) return;
    seq->release_loan();
    delete seq;
}

dds_SampleInfoSeq *dds_SampleInfoSeq_create(uint32_t maximum) {
    auto *seq = new dds_SampleInfoSeq;
    seq->reserve(initial_capacity(maximum));
    return seq;
}

uint32_t dds_SampleInfoSeq_length(const dds_SampleInfoSeq *seq) {
    return seq == nullptr ? 0 : static_cast<uint32_t>(seq->infos.size());
}

dds_SampleInfo *dds_SampleInfoSeq_get(const dds_SampleInfoSeq *seq, uint32_t index) {
    if (seq == nullptr || index >= seq->infos.size()) return nullptr;
    return const_cast<dds_SampleInfo *>(&seq->infos[index]);
}

void dds_SampleInfoSeq_delete(dds_SampleInfoSeq *seq) { delete seq; }

}  // extern "C"
