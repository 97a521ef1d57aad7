/*
 * Implements a Cyclone sertype whose samples are raw serialized bytes of one implicit instance.
 * from_ser and from_ser_iov copy received bytes into a SerializedData when they fit the type's
 * max_length. to_sample hands the application a malloc'ed dds_SerializedSample copy. Key
 * operations treat every sample as the same instance, and the sertype operations manage arrays of
 * dds_SerializedSample for Cyclone's takes.
 */
#include "serialized_sertype.h"

#include <dds/ddsi/q_radmin.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "norvadds/dds_builtin.h"

namespace norvadds {

namespace {

// max_length bounds the samples whose bytes are kept, and it is all that equal_types and hash_type
// compare.
struct SerializedType {
    ddsi_sertype c;  // first: Cyclone casts between the two
    size_t max_length;
};

// length is the received size even when bytes stays empty, which lets serialized_bytes report an
// oversize sample's size.
struct SerializedData {
    ddsi_serdata c;  // first: Cyclone casts between the two
    size_t length = 0;
    std::vector<unsigned char> bytes;  // empty for a key, or when longer than the type keeps
};

// The casts hold only for objects made in this file, whose Cyclone part comes first.
const SerializedType &type_of(const ddsi_sertype *type) { return *reinterpret_cast<const SerializedType *>(type); }
const SerializedData &data_of(const ddsi_serdata *data) { return *reinterpret_cast<const SerializedData *>(data); }

// A new sample of the type; typed (type set) unless it stands for the one instance alone.
SerializedData *new_data(const ddsi_sertype *type, ddsi_serdata_kind kind) {
    auto *data = new (std::nothrow) SerializedData;
    if (data == nullptr) return nullptr;
    ddsi_serdata_init(&data->c, type, kind);
    data->c.hash = type->serdata_basehash;  // the key is never read: every sample is of one instance
    return data;
}

// Room for length bytes when the type keeps them; the sample's bytes are then filled in.
unsigned char *make_room(SerializedData *data, size_t length) {
    // The length is recorded before the check: with max_length 1000, a 1500-byte sample keeps
    // length 1500 and no bytes.
    data->length = length;
    if (data->c.kind != SDK_DATA || length > type_of(data->c.type).max_length) return nullptr;
    data->bytes.resize(length);
    return data->bytes.data();
}

// Serdata operations.

bool eqkey(const ddsi_serdata *, const ddsi_serdata *) { return true; }

// Only kept bytes count, so keys and oversize samples serialize as zero bytes.
uint32_t get_size(const ddsi_serdata *data) { return static_cast<uint32_t>(data_of(data).bytes.size()); }

// The fragments of a received sample cover its bytes in order and may overlap.
ddsi_serdata *from_ser(const ddsi_sertype *type, ddsi_serdata_kind kind, const nn_rdata *fragchain, size_t size) {
    SerializedData *data = new_data(type, kind);
    if (data == nullptr) return nullptr;
    unsigned char *bytes = make_room(data, size);
    if (bytes == nullptr) return &data->c;
    size_t filled = 0;
    for (const nn_rdata *fragment = fragchain; fragment != nullptr && filled < size; fragment = fragment->nextfrag) {
        // filled is the contiguous prefix copied so far. A fragment counts only if it starts at or
        // before filled, ends past it and stays within size, and only its part beyond filled is
        // copied. With size 100 and fragments [0,60) and [40,100), the second copies 40 bytes from
        // 20 into its payload.
        if (fragment->min > filled || fragment->maxp1 <= filled || fragment->maxp1 > size) continue;
        const unsigned char *payload = NN_RMSG_PAYLOADOFF(fragment->rmsg, NN_RDATA_PAYLOAD_OFF(fragment));
        std::memcpy(bytes + filled, payload + (filled - fragment->min), fragment->maxp1 - filled);
        filled = fragment->maxp1;
    }
    if (filled != size) data->bytes.clear();  // a gap: no bytes rather than wrong ones
    return &data->c;
}

ddsi_serdata *from_ser_iov(const ddsi_sertype *type, ddsi_serdata_kind kind, ddsrt_msg_iovlen_t niov,
                           const ddsrt_iovec_t *iov, size_t size) {
    SerializedData *data = new_data(type, kind);
    if (data == nullptr) return nullptr;
    unsigned char *bytes = make_room(data, size);
    if (bytes == nullptr) return &data->c;
    size_t filled = 0;
    for (ddsrt_msg_iovlen_t i = 0; i < niov && filled < size; ++i) {
        // Each piece is clipped to what remains, so iov bytes beyond size are ignored; fewer than
        // size bytes leaves a gap and clears bytes.
        const size_t part = std::min<size_t>(iov[i].iov_len, size - filled);
        std::memcpy(bytes + filled, iov[i].iov_base, part);
        filled += part;
    }
    if (filled != size) data->bytes.clear();
    return &data->c;
}

ddsi_serdata *from_keyhash(const ddsi_sertype *type, const ddsi_keyhash *) {
    SerializedData *data = new_data(type, SDK_KEY);
    return data == nullptr ? nullptr : &data->c;
}

// The reader never writes: there is no sample to serialize from.
ddsi_serdata *from_sample(const ddsi_sertype *, ddsi_serdata_kind, const void *) { return nullptr; }

void to_ser(const ddsi_serdata *data, size_t offset, size_t size, void *buffer) {
    const std::vector<unsigned char> &bytes = data_of(data).bytes;
    // An offset past the kept bytes writes nothing, and the copy never runs beyond them.
    if (offset < bytes.size()) std::memcpy(buffer, bytes.data() + offset, std::min(size, bytes.size() - offset));
}

ddsi_serdata *to_ser_ref(const ddsi_serdata *data, size_t offset, size_t size, ddsrt_iovec_t *ref) {
    const std::vector<unsigned char> &bytes = data_of(data).bytes;
    // The offset is clamped to the end so the pointer stays within the vector; the reference taken
    // keeps the bytes alive until to_ser_unref.
    ref->iov_base = const_cast<unsigned char *>(bytes.data()) + std::min(offset, bytes.size());
    ref->iov_len = static_cast<ddsrt_iov_len_t>(offset < bytes.size() ? std::min(size, bytes.size() - offset) : 0);
    return ddsi_serdata_ref(data);
}

void to_ser_unref(ddsi_serdata *data, const ddsrt_iovec_t *) { ddsi_serdata_unref(data); }

// A sample in the form the library delivers: a malloc'ed copy of the bytes.
bool to_sample(const ddsi_serdata *data, void *sample, void **, void *) {
    auto *out = static_cast<dds_SerializedSample *>(sample);
    const std::vector<unsigned char> &bytes = data_of(data).bytes;
    // The previous contents are freed before the reset so a reused sample does not leak; a sample
    // without kept bytes comes out with null data and length 0.
    std::free(out->data);
    *out = {};
    if (bytes.empty()) return true;
    out->data = static_cast<unsigned char *>(std::malloc(bytes.size()));
    if (out->data == nullptr) return false;
    std::memcpy(out->data, bytes.data(), bytes.size());
    out->length = static_cast<uint32_t>(bytes.size());
    return true;
}

// The instance alone: one for every sample, so nothing but the kind.
ddsi_serdata *to_untyped(const ddsi_serdata *data) {
    SerializedData *untyped = new_data(data->type, SDK_KEY);
    if (untyped == nullptr) return nullptr;
    // Only the kind matters for the untyped form, so the type pointer is cleared.
    untyped->c.type = nullptr;
    return &untyped->c;
}

bool untyped_to_sample(const ddsi_sertype *, const ddsi_serdata *, void *sample, void **, void *) {
    auto *out = static_cast<dds_SerializedSample *>(sample);
    std::free(out->data);
    *out = {};
    return true;
}

void free_data(ddsi_serdata *data) { delete reinterpret_cast<SerializedData *>(data); }

size_t print(const ddsi_sertype *, const ddsi_serdata *data, char *buffer, size_t size) {
    return static_cast<size_t>(std::snprintf(buffer, size, "(%zu serialized bytes)", data_of(data).length));
}

void get_keyhash(const ddsi_serdata *, ddsi_keyhash *hash, bool) { std::memset(hash->value, 0, sizeof hash->value); }

const ddsi_serdata_ops serdata_ops = {
    eqkey, get_size, from_ser, from_ser_iov, from_keyhash, from_sample, to_ser, to_ser_ref, to_ser_unref,
    to_sample, to_untyped, untyped_to_sample, free_data, print, get_keyhash,
#ifdef DDS_HAS_SHM
    nullptr, nullptr,
#endif
};

// Sertype operations: its samples are dds_SerializedSample.

void free_type(ddsi_sertype *type) {
    ddsi_sertype_fini(type);
    delete reinterpret_cast<SerializedType *>(type);
}

void zero_samples(const ddsi_sertype *, void *samples, size_t count) {
    // Zero is the empty sample: null data, which the later free calls accept, and length 0.
    std::memset(samples, 0, count * sizeof(dds_SerializedSample));
}

void realloc_samples(void **pointers, const ddsi_sertype *, void *old, size_t old_count, size_t count) {
    auto *samples = static_cast<dds_SerializedSample *>(std::realloc(old, count * sizeof(dds_SerializedSample)));
    if (samples != nullptr && count > old_count)
        std::memset(samples + old_count, 0, (count - old_count) * sizeof(dds_SerializedSample));
    for (size_t i = 0; i < count; ++i) pointers[i] = samples + i;
}

void free_samples(const ddsi_sertype *, void **pointers, size_t count, dds_free_op_t op) {
    if (count == 0) return;
    // pointers[0] is taken as the start of one contiguous array, as realloc_samples lays it out.
    auto *samples = static_cast<dds_SerializedSample *>(pointers[0]);
    if (op & DDS_FREE_CONTENTS_BIT)
        for (size_t i = 0; i < count; ++i) {
            std::free(samples[i].data);
            samples[i] = {};
        }
    if (op & DDS_FREE_ALL_BIT) std::free(samples);
}

bool equal_types(const ddsi_sertype *a, const ddsi_sertype *b) {
    return type_of(a).max_length == type_of(b).max_length;
}

uint32_t hash_type(const ddsi_sertype *type) { return static_cast<uint32_t>(type_of(type).max_length); }

// No type identifier, map or information: matching goes by type name alone.
const ddsi_sertype_ops sertype_ops = {
    ddsi_sertype_v0, nullptr, free_type, zero_samples, realloc_samples, free_samples, equal_types, hash_type,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

ddsi_sertype *create_serialized_sertype(const char *type_name, size_t max_length, bool keyed) {
    // keyed is negated because ddsi_sertype_init takes whether the topic has no key.
    auto *type = new SerializedType{};
    type->max_length = max_length;
    ddsi_sertype_init(&type->c, type_name, &sertype_ops, &serdata_ops, !keyed);
    return &type->c;
}

SerializedBytes serialized_bytes(const ddsi_serdata *sample) {
    // An empty byte vector becomes a null pointer while length keeps the received size, so a
    // caller can tell an oversize sample, whose length is above the limit, from an empty one.
    const SerializedData &data = data_of(sample);
    return {data.bytes.empty() ? nullptr : data.bytes.data(), data.length};
}

}  // namespace norvadds
