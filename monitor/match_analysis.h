// Whether DDS matches a writer and a reader of one topic, decided from what discovery tells of
// both, as DDS decides it: partitions (with their wildcards), every requested-versus-offered
// policy compared exactly (durations to the nanosecond, infinite included), data representation,
// keyed against keyless, and type names where neither side announced type information. Where
// discovery alone cannot tell (type names differ, both sides announced type information, so
// assignability decides), the verdict is undecided, with its reason. No threads, no DDS calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <norvadds/dds.h>

enum class MatchVerdict { matches, will_not_match, undecided };

enum class KeyKind { unknown, keyed, keyless };

// What matching depends on, of one writer or reader, as discovery announced it.
struct EndpointFacts {
    std::string topic;
    std::string type;
    std::vector<std::string> partitions;  // empty: the default partition
    KeyKind key_kind = KeyKind::unknown;
    bool announced_type_information = false;
    int32_t reliability = dds_BEST_EFFORT_RELIABILITY_QOS;
    int32_t durability = dds_VOLATILE_DURABILITY_QOS;
    dds_Duration_t deadline{dds_DURATION_INFINITE_SEC, dds_DURATION_INFINITE_NSEC};
    dds_Duration_t latency_budget{0, 0};
    int32_t liveliness = dds_AUTOMATIC_LIVELINESS_QOS;
    dds_Duration_t lease_duration{dds_DURATION_INFINITE_SEC, dds_DURATION_INFINITE_NSEC};
    int32_t ownership = dds_SHARED_OWNERSHIP_QOS;
    int32_t destination_order = dds_BY_RECEPTION_TIMESTAMP_DESTINATIONORDER_QOS;
    dds_PresentationQosPolicy presentation{dds_INSTANCE_PRESENTATION_QOS, 0, 0};
    // A writer offers the first of its list; a reader accepts every one of its list. Empty: DDS's
    // default, XCDR.
    std::vector<dds_DataRepresentationId_t> representations;
};

// The verdict on one pair and every reason for it, in words ("partitions differ: writer ['a'],
// reader ['b']"); no reason when it matches.
struct PairAnalysis {
    MatchVerdict verdict = MatchVerdict::matches;
    std::vector<std::string> reasons;
};

PairAnalysis analyse_pair(const EndpointFacts &writer, const EndpointFacts &reader);

// Whether two partition lists share a partition, with DDS's rules: an empty list is the default
// partition ""; a name with '*' or '?' is a pattern that matches plain names, never another
// pattern.
bool partitions_intersect(const std::vector<std::string> &a, const std::vector<std::string> &b);

// The edit distance between two names (insertions, deletions, substitutions), counted up to
// limit: any distance above it is limit + 1.
int name_distance(const std::string &a, const std::string &b, int limit);

// Whether a name is a near miss of another: equal ignoring case, or within an edit distance of 2.
bool near_miss(const std::string &name, const std::string &other);

// The text of a verdict as the snapshot and the window show it.
const char *match_verdict_name(MatchVerdict verdict);
