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

#include "endpoint_facts.h"

enum class MatchVerdict { matches, will_not_match, undecided };

// What DDS checks of a pair, as bits of PairAnalysis::failed.
enum MatchCheck : uint32_t {
    CHECK_PARTITIONS = 1u << 0,
    CHECK_RELIABILITY = 1u << 1,
    CHECK_DURABILITY = 1u << 2,
    CHECK_DEADLINE = 1u << 3,
    CHECK_LATENCY_BUDGET = 1u << 4,
    CHECK_LIVELINESS_KIND = 1u << 5,
    CHECK_LEASE_DURATION = 1u << 6,
    CHECK_OWNERSHIP = 1u << 7,
    CHECK_DESTINATION_ORDER = 1u << 8,
    CHECK_ACCESS_SCOPE = 1u << 9,
    CHECK_COHERENT_ACCESS = 1u << 10,
    CHECK_ORDERED_ACCESS = 1u << 11,
    CHECK_REPRESENTATION = 1u << 12,
    CHECK_KEY_KIND = 1u << 13,
    CHECK_TYPE_NAMES = 1u << 14,
    CHECK_TYPE_ASSIGNABILITY = 1u << 15,  // undecided: both announced type information
};

// The verdict on one pair and the checks that decided it, kept compact: a topic's pairs are many,
// their reasons in words are made only when shown (match_reasons).
struct PairAnalysis {
    MatchVerdict verdict = MatchVerdict::matches;
    uint32_t failed = 0;  // MatchCheck bits
};

PairAnalysis analyse_pair(const EndpointFacts &writer, const EndpointFacts &reader);

// Every reason of the analysis in words ("partitions differ: writer ['a'], reader ['b']"); none
// when the pair matches.
std::vector<std::string> match_reasons(const EndpointFacts &writer, const EndpointFacts &reader,
                                       const PairAnalysis &analysis);

// Whether two partition lists share a partition, with DDS's rules: an empty list is the default
// partition ""; a name with '*' or '?' is a pattern that matches plain names, never another
// pattern.
bool partitions_intersect(const std::vector<std::string> &a, const std::vector<std::string> &b);

// The edit distance between two names (insertions, deletions, substitutions), counted up to
// limit: any distance above it is limit + 1.
int name_distance(const std::string &a, const std::string &b, int limit);

// Whether two names are equal when the case of ASCII letters is ignored.
bool equal_ignoring_case(const std::string &a, const std::string &b);

// Whether a name is a near miss of another: equal ignoring case, or within an edit distance of 2.
bool near_miss(const std::string &name, const std::string &other);

// The text of a verdict as the snapshot and the window show it.
const char *match_verdict_name(MatchVerdict verdict);
