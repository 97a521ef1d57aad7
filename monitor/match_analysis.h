// Whether DDS matches a writer and a reader of one topic, decided from what discovery tells of
// both, as DDS decides it: partitions (with their wildcards), every requested-versus-offered
// policy compared exactly (durations to the nanosecond, infinite included), data representation,
// keyed against keyless, and type names where neither side announced type information. Where
// discovery alone cannot tell (type names differ, both sides announced type information, so
// assignability decides), the verdict is undecided, with its reason. No threads, no DDS calls.
#pragma once

#include <string>
#include <vector>

#include "endpoint_facts.h"

enum class MatchVerdict { matches, will_not_match, undecided };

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
