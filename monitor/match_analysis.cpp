/*
 * Decides, from what discovery tells of one writer and one reader, whether DDS would match them,
 * and turns the result into text. analyse_pair gathers failed checks as MatchCheck bits from
 * partitions_intersect, failed_policies, the key kinds and the type names, then derives the
 * verdict from those bits alone. match_reasons later reads the same bits back in a fixed order and
 * builds one sentence per bit with the duration, kind and partition formatters. name_distance,
 * equal_ignoring_case and near_miss compare names on their own and share nothing with the pair
 * analysis.
 */
#include "match_analysis.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "qos_kind_names.h"

namespace {

const int64_t NS_PER_SEC = 1000000000;
// Infinite durations map to the largest int64, so an infinite offer compares longer than any
// finite request and two infinite durations compare equal.
const int64_t INFINITE_NS = INT64_MAX;

int64_t nanoseconds(const dds_Duration_t &duration) {
    if (duration.sec == dds_DURATION_INFINITE_SEC) return INFINITE_NS;
    return static_cast<int64_t>(duration.sec) * NS_PER_SEC + duration.nanosec;
}

// "infinite", or seconds with as many decimals as the nanoseconds need: "1 s", "1.5 s".
std::string duration_text(const dds_Duration_t &duration) {
    int64_t ns = nanoseconds(duration);
    if (ns == INFINITE_NS) return "infinite";
    char text[48];
    // Prints whole seconds and the nine-digit fraction, the remainder taken as an absolute value:
    // 1500000000 ns gives "1.500000000".
    snprintf(text, sizeof text, "%lld.%09lld", static_cast<long long>(ns / NS_PER_SEC),
             static_cast<long long>(ns % NS_PER_SEC < 0 ? -(ns % NS_PER_SEC) : ns % NS_PER_SEC));
    std::string shown = text;
    while (shown.back() == '0') shown.pop_back();
    if (shown.back() == '.') shown.pop_back();
    return shown + " s";
}

const char *access_scope_name(int32_t scope) {
    switch (scope) {
    case dds_INSTANCE_PRESENTATION_QOS: return "INSTANCE";
    case dds_TOPIC_PRESENTATION_QOS: return "TOPIC";
    case dds_GROUP_PRESENTATION_QOS: return "GROUP";
    default: return "ERROR";
    }
}

std::string representation_name(dds_DataRepresentationId_t id) {
    switch (id) {
    case dds_XCDR_DATA_REPRESENTATION: return "XCDR";
    case dds_XML_DATA_REPRESENTATION: return "XML";
    case dds_XCDR2_DATA_REPRESENTATION: return "XCDR2";
    default: return "unknown (" + std::to_string(id) + ")";
    }
}

// ['a', 'b'], or [''] for the default partition.
std::string partitions_text(const std::vector<std::string> &partitions) {
    // An empty list is the default partition, so it prints as the one empty name.
    if (partitions.empty()) return "['']";
    std::string text = "[";
    // A comma goes before every name but the first: a size above 1 means a name already follows
    // the opening bracket, giving ['a', 'b'].
    for (const std::string &name : partitions) text += (text.size() > 1 ? ", '" : "'") + name + "'";
    return text + "]";
}

bool is_pattern(const std::string &name) { return name.find_first_of("*?") != std::string::npos; }

// '*' any run of characters, '?' any one character, everything else itself.
bool pattern_matches(const char *pattern, const char *name) {
    // At a '*' the rest of the pattern is tried against name with 0, 1, 2... characters skipped,
    // up to the terminator, and the function returns from there either way, so the check below
    // only sees other characters; "a*c" on "abbc" skips "bb" before "c" matches.
    for (; *pattern != '\0'; ++pattern, ++name) {
        if (*pattern == '*') {
            for (const char *rest = name;; ++rest) {
                if (pattern_matches(pattern + 1, rest)) return true;
                if (*rest == '\0') return false;
            }
        }
        // Fails when name ran out before the pattern, or when a literal character differs; '?'
        // needs a character but accepts any.
        if (*name == '\0' || (*pattern != '?' && *pattern != *name)) return false;
    }
    return *name == '\0';
}

// A pattern matches plain names only; two plain names match when equal.
bool partition_matches(const std::string &pattern, const std::string &name) {
    // Two patterns never match each other, even "*" against "*".
    if (!is_pattern(pattern)) return pattern == name;
    return !is_pattern(name) && pattern_matches(pattern.c_str(), name.c_str());
}

// A list is in the default partition when it is empty, or when any entry matches the empty name:
// "" itself, or a pattern such as "*".
bool in_default_partition(const std::vector<std::string> &partitions) {
    if (partitions.empty()) return true;
    for (const std::string &name : partitions)
        if (partition_matches(name, "")) return true;
    return false;
}

// Requested durations bound what the writer may offer: an equal offer passes, and only a longer
// offer fails.
bool offers_longer(const dds_Duration_t &offered, const dds_Duration_t &requested) {
    return nanoseconds(offered) > nanoseconds(requested);
}

const std::vector<dds_DataRepresentationId_t> &accepted_representations(const EndpointFacts &reader) {
    // A reader that lists no representation accepts XCDR only; the static vector lets both
    // branches return a reference.
    static const std::vector<dds_DataRepresentationId_t> XCDR_ONLY{dds_XCDR_DATA_REPRESENTATION};
    return reader.representations.empty() ? XCDR_ONLY : reader.representations;
}

dds_DataRepresentationId_t offered_representation(const EndpointFacts &writer) {
    // A writer offers only its first listed representation, or XCDR when it lists none.
    return writer.representations.empty() ? dds_XCDR_DATA_REPRESENTATION : writer.representations.front();
}

// The requested-versus-offered checks, as MatchCheck bits.
uint32_t failed_policies(const EndpointFacts &w, const EndpointFacts &r) {
    uint32_t failed = 0;
    // Kind enums are compared by their order: the writer's kind must be at least the reader's,
    // while ownership must be equal.
    if (w.reliability < r.reliability) failed |= CHECK_RELIABILITY;
    if (w.durability < r.durability) failed |= CHECK_DURABILITY;
    if (offers_longer(w.deadline, r.deadline)) failed |= CHECK_DEADLINE;
    if (offers_longer(w.latency_budget, r.latency_budget)) failed |= CHECK_LATENCY_BUDGET;
    if (w.liveliness < r.liveliness) failed |= CHECK_LIVELINESS_KIND;
    if (offers_longer(w.lease_duration, r.lease_duration)) failed |= CHECK_LEASE_DURATION;
    if (w.ownership != r.ownership) failed |= CHECK_OWNERSHIP;
    if (w.destination_order < r.destination_order) failed |= CHECK_DESTINATION_ORDER;
    if (w.presentation.access_scope < r.presentation.access_scope) failed |= CHECK_ACCESS_SCOPE;
    // Coherent and ordered access fail only when the reader asks for them and the writer does not;
    // a writer that offers more is fine.
    if (r.presentation.coherent_access && !w.presentation.coherent_access) failed |= CHECK_COHERENT_ACCESS;
    if (r.presentation.ordered_access && !w.presentation.ordered_access) failed |= CHECK_ORDERED_ACCESS;
    // Example: a writer listing {XCDR2, XCDR} offers XCDR2, and a reader listing nothing accepts
    // only XCDR, so CHECK_REPRESENTATION is set.
    const std::vector<dds_DataRepresentationId_t> &accepted = accepted_representations(r);
    if (std::find(accepted.begin(), accepted.end(), offered_representation(w)) == accepted.end())
        failed |= CHECK_REPRESENTATION;
    return failed;
}

std::string offered_against(const char *policy, const std::string &offered, const std::string &requested) {
    return std::string(policy) + ": writer offers " + offered + ", reader requests " + requested;
}

std::string representation_reason(const EndpointFacts &w, const EndpointFacts &r) {
    const std::vector<dds_DataRepresentationId_t> &accepted = accepted_representations(r);
    std::string list;
    for (dds_DataRepresentationId_t id : accepted) list += (list.empty() ? "" : ", ") + representation_name(id);
    return "data representation: writer offers " + representation_name(offered_representation(w)) +
           ", reader accepts " + list + (accepted.size() == 1 ? " only" : "");
}

const char *key_kind_name(dds_TopicKeyKind kind) { return kind == dds_TOPIC_WITH_KEY ? "keyed" : "keyless"; }

bool announced_type_information(const EndpointFacts &endpoint) {
    return endpoint.match.type_information == dds_TYPE_INFORMATION_ANNOUNCED;
}

}  // namespace

bool partitions_intersect(const std::vector<std::string> &a, const std::vector<std::string> &b) {
    // An empty side is the default partition, so two empty lists intersect, and an empty list
    // meets the other only through in_default_partition.
    if (a.empty()) return in_default_partition(b);
    if (b.empty()) return in_default_partition(a);
    // Either name may be the pattern, so each pair is tried both ways: "a*" against "ab" matches
    // whichever list holds the pattern.
    for (const std::string &x : a)
        for (const std::string &y : b)
            if (partition_matches(x, y) || partition_matches(y, x)) return true;
    return false;
}

PairAnalysis analyse_pair(const EndpointFacts &writer, const EndpointFacts &reader) {
    PairAnalysis analysis;
    if (!partitions_intersect(writer.match.partitions, reader.match.partitions)) analysis.failed |= CHECK_PARTITIONS;
    analysis.failed |= failed_policies(writer, reader);
    // The key kind is compared only when both sides know it; unknown on either side never fails.
    if (writer.match.key_kind != dds_TOPIC_KEY_UNKNOWN && reader.match.key_kind != dds_TOPIC_KEY_UNKNOWN &&
        writer.match.key_kind != reader.match.key_kind)
        analysis.failed |= CHECK_KEY_KIND;
    // Differing type names become undecided assignability only when both sides announced type
    // information; otherwise the differing names alone fail the pair.
    if (writer.type != reader.type)
        analysis.failed |= announced_type_information(writer) && announced_type_information(reader)
                               ? CHECK_TYPE_ASSIGNABILITY
                               : CHECK_TYPE_NAMES;
    // The assignability bit is dropped whenever another check failed, so its reason is never shown
    // for a refused pair: PARTITIONS|TYPE_ASSIGNABILITY becomes will_not_match with failed =
    // PARTITIONS, assignability alone gives undecided, and no bits keep the default matches.
    if ((analysis.failed & ~CHECK_TYPE_ASSIGNABILITY) != 0) {
        analysis.verdict = MatchVerdict::will_not_match;
        analysis.failed &= ~CHECK_TYPE_ASSIGNABILITY;  // refused whatever the types
    } else if (analysis.failed != 0) {
        analysis.verdict = MatchVerdict::undecided;
    }
    return analysis;
}

std::vector<std::string> match_reasons(const EndpointFacts &w, const EndpointFacts &r, const PairAnalysis &analysis) {
    const uint32_t failed = analysis.failed;
    std::vector<std::string> reasons;
    // One sentence per set bit, in the MatchCheck bit order; a matching pair has no bits and gets
    // an empty list.
    if (failed & CHECK_PARTITIONS)
        reasons.push_back("partitions differ: writer " + partitions_text(w.match.partitions) + ", reader " +
                          partitions_text(r.match.partitions));
    if (failed & CHECK_RELIABILITY)
        reasons.push_back(offered_against("reliability", reliability_kind_name(w.reliability),
                                          reliability_kind_name(r.reliability)));
    if (failed & CHECK_DURABILITY)
        reasons.push_back(offered_against("durability", durability_kind_name(w.durability),
                                          durability_kind_name(r.durability)));
    if (failed & CHECK_DEADLINE)
        reasons.push_back(offered_against("deadline", duration_text(w.deadline), duration_text(r.deadline)));
    if (failed & CHECK_LATENCY_BUDGET)
        reasons.push_back(offered_against("latency budget", duration_text(w.latency_budget),
                                          duration_text(r.latency_budget)));
    if (failed & CHECK_LIVELINESS_KIND)
        reasons.push_back(offered_against("liveliness", liveliness_kind_name(w.liveliness),
                                          liveliness_kind_name(r.liveliness)));
    if (failed & CHECK_LEASE_DURATION)
        reasons.push_back(offered_against("liveliness lease duration", duration_text(w.lease_duration),
                                          duration_text(r.lease_duration)));
    if (failed & CHECK_OWNERSHIP)
        reasons.push_back(offered_against("ownership", ownership_kind_name(w.ownership), ownership_kind_name(r.ownership)));
    if (failed & CHECK_DESTINATION_ORDER)
        reasons.push_back(offered_against("destination order", destination_order_kind_name(w.destination_order),
                                          destination_order_kind_name(r.destination_order)));
    if (failed & CHECK_ACCESS_SCOPE)
        reasons.push_back(offered_against("presentation access scope", access_scope_name(w.presentation.access_scope),
                                          access_scope_name(r.presentation.access_scope)));
    if (failed & CHECK_COHERENT_ACCESS)
        reasons.push_back(offered_against("presentation coherent access", "none", "coherent access"));
    if (failed & CHECK_ORDERED_ACCESS)
        reasons.push_back(offered_against("presentation ordered access", "none", "ordered access"));
    if (failed & CHECK_REPRESENTATION) reasons.push_back(representation_reason(w, r));
    if (failed & CHECK_KEY_KIND)
        reasons.push_back(std::string("keyed against keyless: writer ") + key_kind_name(w.match.key_kind) +
                          ", reader " + key_kind_name(r.match.key_kind));
    if (failed & CHECK_TYPE_NAMES)
        reasons.push_back("type names differ: writer '" + w.type + "', reader '" + r.type +
                          "', and not both announced type information");
    if (failed & CHECK_TYPE_ASSIGNABILITY)
        reasons.push_back("type names differ: writer '" + w.type + "', reader '" + r.type +
                          "'; both announced type information, so whether the types are assignable decides, "
                          "which discovery alone cannot tell");
    return reasons;
}

int name_distance(const std::string &a, const std::string &b, int limit) {
    // The distance is at least the length difference, so a gap above limit returns limit + 1
    // without filling the table: ("a", "abcd", 2) gives 3.
    const int length_gap = static_cast<int>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
    if (length_gap > limit) return limit + 1;
    std::vector<int> previous(b.size() + 1), current(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) previous[j] = static_cast<int>(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        current[0] = static_cast<int>(i);
        int row_least = current[0];
        for (size_t j = 1; j <= b.size(); ++j) {
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] != b[j - 1])});
            row_least = std::min(row_least, current[j]);
        }
        // Row minima never decrease from one row to the next, so once every cell of a row exceeds
        // limit, the final distance will too.
        if (row_least > limit) return limit + 1;
        std::swap(previous, current);
    }
    // Example: ("topic", "topik", 2) ends with 1; the min caps results so every distance above
    // limit reads as limit + 1.
    return std::min(previous[b.size()], limit + 1);
}

bool equal_ignoring_case(const std::string &a, const std::string &b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool near_miss(const std::string &name, const std::string &other) {
    // Equal names are never near misses; "Chatter" and "chatter" are one by case, "chatter" and
    // "chater" by distance 1.
    return name != other && (equal_ignoring_case(name, other) || name_distance(name, other, 2) <= 2);
}

const char *match_verdict_name(MatchVerdict verdict) {
    switch (verdict) {
    case MatchVerdict::matches: return "matches";
    case MatchVerdict::will_not_match: return "will not match";
    case MatchVerdict::undecided: return "undecided";
    }
    return "undecided";
}
