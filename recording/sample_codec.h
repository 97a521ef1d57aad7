// The byte encoding of the samples the ten readers take, as a recording stores them: the
// sample's own bytes in its reader's layout with every pointer zeroed, followed by what the
// pointers designated, in field order: a text as a 32-bit length and its bytes, a
// representation sequence as a 32-bit count and its 16-bit identifiers, a match info as a 32-bit
// count of partition names, each as a text, then 32-bit numbers: the names omitted, the key kind
// and the type information kind, a serialized sample's bytes as their 32-bit length (the one
// its layout holds) and the bytes (a length or count of 0xffffffff for an absent one). Integers
// are in the machine's byte order. A sample without data has no encoding: the recording stores
// its key alone.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <norvadds/dds_qos.h>
#include <norvadds/endpoint_match.h>

#include "recording_schema.h"

// The ten readers the monitor takes samples from, numbered 0 to READER_COUNT - 1. A recording
// stores these numbers: a new reader takes the next one, so that older files keep theirs.
const int READER_COUNT = 10;
// The number of a reader, or -1 for a name that is not one of the ten.
int reader_id(const char *reader_name);
// The name of reader number id (0 to READER_COUNT - 1).
const char *reader_name_of(int id);

// Appends the encoding of data, a sample in the named reader's layout, to *bytes. False (nothing
// appended) for an unknown reader.
bool encode_sample(const char *reader_name, const void *data, std::vector<unsigned char> *bytes);

class TailReader;

// A sample rebuilt from its encoding, in its reader's layout; it owns the texts and sequences
// its pointers designate.
class DecodedSample {
public:
    // False, with *problem set, when the bytes do not have the size the reader's layout and
    // their own lengths give: too short, too long, a length that runs past the end, or
    // serialized bytes whose count is not the length their layout holds.
    // format_version: the recording's; before FIRST_VERSION_WITH_MATCH_INFO, publications and
    // subscriptions carry no match info and decode with none.
    bool decode(const char *reader_name, const unsigned char *bytes, size_t size, int format_version,
                std::string *problem);
    const void *data() const { return layout_.data(); }

private:
    // Reads one text (text) or representation sequence, which *pointee then designates (NULL
    // for an absent one). False when it runs past the end.
    bool read_pointee(TailReader *tail, bool text, void **pointee);
    // Reads a serialized sample's bytes, which *pointee then designates (NULL for absent ones).
    // False when they run past the end, are longer than the library delivers, or their count
    // is not length, the one the layout holds.
    bool read_bytes(TailReader *tail, uint32_t length, void **pointee);
    // Reads one match info, which *pointee then designates (NULL for an absent one). False when
    // it runs past the end or memory runs out.
    bool read_match_info(TailReader *tail, void **pointee);

    struct MatchInfoDelete {
        void operator()(dds_EndpointMatchInfo *info) const { dds_EndpointMatchInfo_delete(info); }
    };

    std::vector<std::max_align_t> layout_;
    std::deque<std::string> texts_;
    std::deque<std::vector<unsigned char>> byte_arrays_;
    std::deque<std::vector<dds_DataRepresentationId_t>> identifiers_;
    std::deque<dds_DataRepresentationIdSeq> sequences_;
    std::deque<std::unique_ptr<dds_EndpointMatchInfo, MatchInfoDelete>> match_infos_;
};
