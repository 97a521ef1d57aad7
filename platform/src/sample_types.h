// The layouts of the built-in readers' samples: how big a sample is and which of its members
// point to storage the sample owns (texts, representation sequences, match infos and serialized
// bytes), so that a delivered sample can be deep-copied and later released.
#pragma once

#include <cstddef>
#include <vector>

namespace norvadds {

struct SampleType {
    const char *reader_name;
    bool monitoring; // the reader exists only with the monitoring subscription
    std::size_t size;
    std::vector<std::size_t> text_offsets;           // char *, NUL-terminated or NULL
    std::vector<std::size_t> representation_offsets; // dds_DataRepresentationIdSeq *
    std::vector<std::size_t> match_info_offsets;     // dds_EndpointMatchInfo *
    bool serialized = false;                         // the sample is a dds_SerializedSample

    // A deep copy allocated with malloc, or nullptr when out of memory.
    void *clone(const void *sample) const;
    // Releases a copy made by clone, with everything it owns. NULL does nothing.
    void destroy(void *sample) const;
};

// The built-in readers' sample types, in the order a participant creates its readers.
const std::vector<SampleType> &builtin_sample_types();

}  // namespace norvadds
