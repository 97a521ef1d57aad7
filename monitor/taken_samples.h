// One take of a handler: the samples on loan from a reader, with their loan returned and the
// sequences released when this goes out of scope.
#pragma once

#include <cstdint>

#include <norvadds/dds.h>

#include "entity_key.h"

class TakenSamples {
public:
    // Takes at most max_samples (or every sample with dds_LENGTH_UNLIMITED) in any state.
    TakenSamples(const dds_DataReader *reader, int32_t max_samples);
    ~TakenSamples();
    TakenSamples(const TakenSamples &) = delete;
    TakenSamples &operator=(const TakenSamples &) = delete;

    bool taken() const { return taken_; }
    uint32_t data_length() const { return dds_DataSeq_length(data_); }
    uint32_t info_length() const { return dds_SampleInfoSeq_length(infos_); }
    // The sample's data, or NULL for a sample without data.
    const void *data(uint32_t index) const { return dds_DataSeq_get(data_, index); }
    const dds_SampleInfo *info(uint32_t index) const { return dds_SampleInfoSeq_get(infos_, index); }

    // Shows sample index, with or without data, to the sample tap (when one is set). Handlers
    // call it under the monitor's lock as they handle the sample, so that a recording holds the
    // samples in the order the monitor handled them, across its listener threads.
    void show_to_tap(uint32_t index) const;

private:
    const dds_DataReader *reader_;
    dds_DataSeq *data_;
    dds_SampleInfoSeq *infos_;
    bool taken_;
};

// Discovery readers hand out at most this many samples per notification.
const int32_t DISCOVERY_TAKE_MAX = 8;
// Initial capacity of the sequences.
const uint32_t SEQUENCE_CAPACITY = 8;

// The key of a sample: the 16 bytes its instance handle designates, or its own first 16
// bytes; with the entity id reversed for the sources that carry it reversed.
DDS_EntityKey_t key_from_instance(const dds_SampleInfo *info, bool reversed);
DDS_EntityKey_t key_from_sample(const void *sample, bool reversed);
// A description or statistics sample is handled only when it carries data.
bool carries_data(const dds_SampleInfo *info, const void *data);
