// The sequences take lends samples into. A data sequence owns the samples on loan until they are
// returned or the sequence is deleted, so a loan stays valid even after shutdown.
#pragma once

#include <array>
#include <vector>

#include "norvadds/dds.h"
#include "sample_types.h"

namespace norvadds {

using InstanceKey = std::array<unsigned char, 16>;

}  // namespace norvadds

struct dds_DataSeq {
    std::vector<void *> samples; // NULL for a sample without data
    const norvadds::SampleType *type = nullptr;

    bool on_loan() const { return !samples.empty(); }
    // Frees the samples on loan and empties the sequence.
    void release_loan();
};

struct dds_SampleInfoSeq {
    std::vector<dds_SampleInfo> infos;
    std::vector<norvadds::InstanceKey> keys; // what the infos' instance handles designate

    bool on_loan() const { return !infos.empty(); }
    // Room for count appends, so that the instance handles appended meanwhile stay valid.
    void reserve(std::size_t count);
    // Appends info, its instance handle set to the sequence's copy of key.
    void append(const dds_SampleInfo &info, const norvadds::InstanceKey &key);
    void clear();
};
