// QoS deep copies and release, and the representation sequences they own.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "norvadds/dds_qos.h"

namespace {

using Representation = dds_DataRepresentationIdSeq;
using RepresentationId = dds_DataRepresentationId_t;

// Smallest capacity a full sequence grows to on append: a sequence created with maximum 0 grows to
// 4 on its first append, then doubles to 8, 16 and so on.
constexpr uint32_t kFirstGrowth = 4;

// Works for dst == src: the representation is cloned before anything is overwritten.
template <class Qos>
dds_ReturnCode_t copy_with_representation(Qos *dst, const Qos *src) {
    if (dst == nullptr || src == nullptr) return dds_RETCODE_BAD_PARAMETER;
    Representation *representation = dds_DataRepresentationIdSeq_clone(src->representation);
    // A null clone is an error only when the source had a sequence; a source without one gives a
    // copy without one.
    if (src->representation != nullptr && representation == nullptr)
        return dds_RETCODE_OUT_OF_RESOURCES;
    // The plain assignment also copies src's representation pointer, which the next line replaces
    // with the clone, so dst never shares storage with src. dst's old contents are overwritten
    // without being finalized, so a caller replacing a live QoS finalizes the old one itself, as
    // set_qos in reader.cpp does.
    if (dst != src) *dst = *src;
    dst->representation = representation;
    return dds_RETCODE_OK;
}

template <class Qos>
dds_ReturnCode_t finalize_representation(Qos *qos) {
    if (qos == nullptr) return dds_RETCODE_BAD_PARAMETER;
    dds_DataRepresentationIdSeq_delete(qos->representation);
    // Reset to nullptr so that a second finalize deletes nothing.
    qos->representation = nullptr;
    return dds_RETCODE_OK;
}

}  // namespace

extern "C" {

dds_ReturnCode_t dds_DomainParticipantQos_copy(dds_DomainParticipantQos *dst,
                                               const dds_DomainParticipantQos *src) {
    if (dst == nullptr || src == nullptr) return dds_RETCODE_BAD_PARAMETER;
    // The participant QoS is copied by plain assignment, with no representation sequence to clone.
    if (dst != src) *dst = *src;
    return dds_RETCODE_OK;
}

dds_ReturnCode_t dds_DataWriterQos_copy(dds_DataWriterQos *dst, const dds_DataWriterQos *src) {
    return copy_with_representation(dst, src);
}

dds_ReturnCode_t dds_DataReaderQos_copy(dds_DataReaderQos *dst, const dds_DataReaderQos *src) {
    return copy_with_representation(dst, src);
}

dds_ReturnCode_t dds_DomainParticipantQos_finalize(dds_DomainParticipantQos *qos) {
    // Nothing to release; only a null QoS is an error.
    return qos == nullptr ? dds_RETCODE_BAD_PARAMETER : dds_RETCODE_OK;
}

dds_ReturnCode_t dds_DataWriterQos_finalize(dds_DataWriterQos *qos) {
    return finalize_representation(qos);
}

dds_ReturnCode_t dds_DataReaderQos_finalize(dds_DataReaderQos *qos) {
    return finalize_representation(qos);
}

dds_DataRepresentationIdSeq *dds_DataRepresentationIdSeq_create(uint32_t maximum) {
    // calloc leaves length, maximum and buffer zero, so maximum 0 returns an empty sequence with
    // no buffer.
    auto *seq = static_cast<Representation *>(std::calloc(1, sizeof(Representation)));
    if (seq == nullptr || maximum == 0) return seq;
    seq->buffer = static_cast<RepresentationId *>(std::malloc(maximum * sizeof(RepresentationId)));
    if (seq->buffer == nullptr) {
        std::free(seq);
        return nullptr;
    }
    seq->maximum = maximum;
    return seq;
}

dds_ReturnCode_t dds_DataRepresentationIdSeq_append(dds_DataRepresentationIdSeq *seq,
                                                    dds_DataRepresentationId_t id) {
    if (seq == nullptr) return dds_RETCODE_BAD_PARAMETER;
    if (seq->length >= seq->maximum) {
        // Growth doubles the current length, at least to kFirstGrowth: length 4 in a full sequence
        // gives 8, and length 0 gives 4. realloc on a null buffer allocates a new one; on failure
        // the old buffer and counts stay as they were.
        uint32_t grown = std::max(kFirstGrowth, seq->length * 2);
        void *buffer = std::realloc(seq->buffer, grown * sizeof(RepresentationId));
        if (buffer == nullptr) return dds_RETCODE_OUT_OF_RESOURCES;
        seq->buffer = static_cast<RepresentationId *>(buffer);
        seq->maximum = grown;
    }
    seq->buffer[seq->length++] = id;
    return dds_RETCODE_OK;
}

uint32_t dds_DataRepresentationIdSeq_length(const dds_DataRepresentationIdSeq *seq) {
    return seq == nullptr ? 0 : seq->length;
}

// -1 (no representation) when index is out of range.
dds_DataRepresentationId_t dds_DataRepresentationIdSeq_get(const dds_DataRepresentationIdSeq *seq,
                                                           uint32_t index) {
    if (seq == nullptr || seq->buffer == nullptr || index >= seq->length) return -1;
    return seq->buffer[index];
}

dds_DataRepresentationIdSeq *dds_DataRepresentationIdSeq_clone(
    const dds_DataRepresentationIdSeq *seq) {
    if (seq == nullptr) return nullptr;
    // A sequence without a buffer counts as empty. The copy is compact: a source of length 3 and
    // maximum 8 gives a copy of length 3 and maximum 3.
    uint32_t length = seq->buffer == nullptr ? 0 : seq->length;
    Representation *copy = dds_DataRepresentationIdSeq_create(length);
    // An empty source yields a new empty sequence rather than nullptr, so nullptr from here means
    // out of memory, which copy_with_representation relies on.
    if (copy == nullptr || length == 0) return copy;
    std::memcpy(copy->buffer, seq->buffer, length * sizeof(RepresentationId));
    copy->length = length;
    return copy;
}

void dds_DataRepresentationIdSeq_delete(dds_DataRepresentationIdSeq *seq) {
    if (seq == nullptr) return;
    std::free(seq->buffer);
    std::free(seq);
}

}  // extern "C"
