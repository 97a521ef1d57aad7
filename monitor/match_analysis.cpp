#include "match_analysis.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "qos_kind_names.h"

namespace {

const int64_t NS_PER_SEC = 1000000000;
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
    if (partitions.empty()) return "['']";
    std::string text = "[";
    for (const std::string &name : partitions) text += (text.size() > 1 ? ", '" : "'") + name + "'";
    return text + "]";
}

bool is_pattern(const std::string &name) { return name.find_first_of("*?") != std::string::npos; }

// '*' any run of characters, '?' any one character, everything else itself.
bool pattern_matches(const char *pattern, const char *name) {
    for (; *pattern != '\0'; ++pattern, ++name) {
        if (*pattern == '*') {
            for (const char *rest = name;; ++rest) {
                if (pattern_matches(pattern + 1, rest)) return true;
                if (*rest == '\0') return false;
            }
        }
        if (*name == '\0' || (*pattern != '?' && *pattern != *name)) return false;
    }
    return *name == '\0';
}

// A pattern matches plain names only; two plain names match when equal.
bool partition_matches(const std::string &pattern, const std::string &name) {
    if (!is_pattern(pattern)) return pattern == name;
    return !is_pattern(name) && pattern_matches(pattern.c_str(), name.c_str());
}

bool in_default_partition(const std::vector<std::string> &partitions) {
    if (partitions.empty()) return true;
    for (const std::string &name : partitions)
        if (partition_matches(name, "")) return true;
    return false;
}

// Appends the reason when the writer offers less than the reader requests.
class Reasons {
public:
    void fail(std::string reason) { failed_.push_back(std::move(reason)); }
    void offered_kind(const char *policy, bool fails, const char *offered, const char *requested) {
        if (fails)
            fail(std::string(policy) + ": writer offers " + offered + ", reader requests " + requested);
    }
    void offered_period(const char *policy, const dds_Duration_t &offered, const dds_Duration_t &requested) {
        if (nanoseconds(offered) > nanoseconds(requested))
            fail(std::string(policy) + ": writer offers " + duration_text(offered) + ", reader requests " +
                 duration_text(requested));
    }
    std::vector<std::string> &failed() { return failed_; }

private:
    std::vector<std::string> failed_;
};

void compare_policies(const EndpointFacts &w, const EndpointFacts &r, Reasons &reasons) {
    reasons.offered_kind("reliability", w.reliability < r.reliability, reliability_kind_name(w.reliability),
                         reliability_kind_name(r.reliability));
    reasons.offered_kind("durability", w.durability < r.durability, durability_kind_name(w.durability),
                         durability_kind_name(r.durability));
    reasons.offered_period("deadline", w.deadline, r.deadline);
    reasons.offered_period("latency budget", w.latency_budget, r.latency_budget);
    reasons.offered_kind("liveliness", w.liveliness < r.liveliness, liveliness_kind_name(w.liveliness),
                         liveliness_kind_name(r.liveliness));
    reasons.offered_period("liveliness lease duration", w.lease_duration, r.lease_duration);
    reasons.offered_kind("ownership", w.ownership != r.ownership, ownership_kind_name(w.ownership),
                         ownership_kind_name(r.ownership));
    reasons.offered_kind("destination order", w.destination_order < r.destination_order,
                         destination_order_kind_name(w.destination_order),
                         destination_order_kind_name(r.destination_order));
    reasons.offered_kind("presentation access scope", w.presentation.access_scope < r.presentation.access_scope,
                         access_scope_name(w.presentation.access_scope),
                         access_scope_name(r.presentation.access_scope));
    reasons.offered_kind("presentation coherent access", r.presentation.coherent_access && !w.presentation.coherent_access,
                         "none", "coherent access");
    reasons.offered_kind("presentation ordered access", r.presentation.ordered_access && !w.presentation.ordered_access,
                         "none", "ordered access");
}

void compare_representations(const EndpointFacts &w, const EndpointFacts &r, Reasons &reasons) {
    const dds_DataRepresentationId_t offered =
        w.representations.empty() ? dds_XCDR_DATA_REPRESENTATION : w.representations.front();
    std::vector<dds_DataRepresentationId_t> accepted = r.representations;
    if (accepted.empty()) accepted.push_back(dds_XCDR_DATA_REPRESENTATION);
    if (std::find(accepted.begin(), accepted.end(), offered) != accepted.end()) return;
    std::string list;
    for (dds_DataRepresentationId_t id : accepted) list += (list.empty() ? "" : ", ") + representation_name(id);
    reasons.fail("data representation: writer offers " + representation_name(offered) + ", reader accepts " + list +
                 (accepted.size() == 1 ? " only" : ""));
}

const char *key_kind_name(KeyKind kind) { return kind == KeyKind::keyed ? "keyed" : "keyless"; }

}  // namespace

bool partitions_intersect(const std::vector<std::string> &a, const std::vector<std::string> &b) {
    if (a.empty()) return in_default_partition(b);
    if (b.empty()) return in_default_partition(a);
    for (const std::string &x : a)
        for (const std::string &y : b)
            if (partition_matches(x, y) || partition_matches(y, x)) return true;
    return false;
}

PairAnalysis analyse_pair(const EndpointFacts &writer, const EndpointFacts &reader) {
    Reasons reasons;
    if (!partitions_intersect(writer.partitions, reader.partitions))
        reasons.fail("partitions differ: writer " + partitions_text(writer.partitions) + ", reader " +
                     partitions_text(reader.partitions));
    compare_policies(writer, reader, reasons);
    compare_representations(writer, reader, reasons);
    if (writer.key_kind != KeyKind::unknown && reader.key_kind != KeyKind::unknown &&
        writer.key_kind != reader.key_kind)
        reasons.fail(std::string("keyed against keyless: writer ") + key_kind_name(writer.key_kind) + ", reader " +
                     key_kind_name(reader.key_kind));
    bool types_differ = writer.type != reader.type;
    bool assignability_decides = types_differ && writer.announced_type_information && reader.announced_type_information;
    if (types_differ && !assignability_decides)
        reasons.fail("type names differ: writer '" + writer.type + "', reader '" + reader.type +
                     "', and not both announced type information");
    PairAnalysis analysis;
    analysis.reasons = std::move(reasons.failed());
    if (!analysis.reasons.empty()) {
        analysis.verdict = MatchVerdict::will_not_match;
    } else if (assignability_decides) {
        analysis.verdict = MatchVerdict::undecided;
        analysis.reasons.push_back("type names differ: writer '" + writer.type + "', reader '" + reader.type +
                                   "'; both announced type information, so whether the types are assignable "
                                   "decides, which discovery alone cannot tell");
    }
    return analysis;
}

int name_distance(const std::string &a, const std::string &b, int limit) {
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
        if (row_least > limit) return limit + 1;
        std::swap(previous, current);
    }
    return std::min(previous[b.size()], limit + 1);
}

bool near_miss(const std::string &name, const std::string &other) {
    if (name == other) return false;
    auto lower = [](std::string text) {
        for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    return lower(name) == lower(other) || name_distance(name, other, 2) <= 2;
}

const char *match_verdict_name(MatchVerdict verdict) {
    switch (verdict) {
    case MatchVerdict::matches: return "matches";
    case MatchVerdict::will_not_match: return "will not match";
    case MatchVerdict::undecided: return "undecided";
    }
    return "undecided";
}
