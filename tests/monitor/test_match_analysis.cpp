// The match analysis of one writer and one reader: partitions with their wildcards, each
// requested-versus-offered policy to the nanosecond, data representation, keyed against keyless,
// type names with and without type information; and the near misses among topic names.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "match_analysis.h"

namespace {

using Partitions = std::vector<std::string>;

TEST(PartitionsIntersect, FollowDdsWildcardRules) {
    // Each row holds the writer's partition list, the reader's list, and whether they share a
    // partition. An empty list stands for the default partition "", as the first rows show.
    const struct {
        Partitions writer, reader;
        bool intersect;
    } cases[] = {
        {{}, {}, true},                          // both in the default partition
        {{""}, {}, true},                        // "" is the default partition
        {{"a"}, {}, false},
        {{"*"}, {}, true},                       // a pattern that matches ""
        {{"a"}, {"b"}, false},
        {{"a", "b"}, {"c", "b"}, true},
        {{"sensor*"}, {"sensors"}, true},
        {{"sensors"}, {"sensor*"}, true},        // either side may hold the pattern
        {{"sensor?"}, {"sensor"}, false},        // '?' is exactly one character
        {{"s*r"}, {"sr"}, true},
        {{"a*"}, {"a*"}, false},                 // two patterns never match each other
        {{"a*"}, {"a?"}, false},
        {{"[ab]"}, {"a"}, false},                // brackets are plain characters
        {{"[ab]"}, {"[ab]"}, true},
        {{"Night"}, {"night"}, false},           // case matters
    };
    // The rows have no names, so the failure message prints both lists to identify the row.
    for (const auto &c : cases) {
        EXPECT_EQ(partitions_intersect(c.writer, c.reader), c.intersect)
            << ::testing::PrintToString(c.writer) << " / " << ::testing::PrintToString(c.reader);
    }
}

// Both sides of every pair start here: the same topic and type, on a keyed topic. Every other
// field keeps the default of EndpointFacts. As the case names and reasons show, that default reads
// as best effort, volatile, an infinite deadline, automatic liveliness, shared ownership,
// reception-timestamp order, instance presentation and the default partition, with no
// representation or type information announced by the reader.
EndpointFacts endpoint() {
    EndpointFacts facts;
    facts.topic = "chatter";
    facts.type = "demo::Text";
    facts.match.key_kind = dds_TOPIC_WITH_KEY;
    return facts;
}

// The library's infinite duration, which the reasons print as the word infinite rather than as
// seconds.
const dds_Duration_t INFINITE{dds_DURATION_INFINITE_SEC, dds_DURATION_INFINITE_NSEC};

// Each case changes the writer and the reader of a matching pair and states DDS's verdict.
TEST(AnalysePair, EveryReasonDdsRefusesAPairAndOnlyThose) {
    using Change = std::function<void(EndpointFacts &writer, EndpointFacts &reader)>;
    // Each row has a name shown on failure, a change applied to a fresh baseline pair, the
    // expected verdict, and the expected reasons in the order they must appear.
    const struct {
        const char *name;
        Change change;
        MatchVerdict verdict;
        std::vector<std::string> reasons;
    } cases[] = {
        {"the same QoS", [](EndpointFacts &, EndpointFacts &) {}, MatchVerdict::matches, {}},
        {"partitions apart",
         [](EndpointFacts &w, EndpointFacts &r) {
             // No partition name appears on both sides, and the reason quotes each list.
             w.match.partitions = {"a"};
             r.match.partitions = {"b"};
         },
         MatchVerdict::will_not_match, {"partitions differ: writer ['a'], reader ['b']"}},
        {"a partition against the default one", [](EndpointFacts &w, EndpointFacts &) { w.match.partitions = {"a", "c"}; },
         MatchVerdict::will_not_match, {"partitions differ: writer ['a', 'c'], reader ['']"}},
        {"best effort offered, reliable requested",
         [](EndpointFacts &w, EndpointFacts &r) {
             // Reliability is requested versus offered: a reader asking RELIABLE of a BEST_EFFORT
             // writer refuses the pair, while the reverse case below matches.
             w.reliability = dds_BEST_EFFORT_RELIABILITY_QOS;
             r.reliability = dds_RELIABLE_RELIABILITY_QOS;
         },
         MatchVerdict::will_not_match, {"reliability: writer offers BEST_EFFORT, reader requests RELIABLE"}},
        {"reliable offered, best effort requested",
         [](EndpointFacts &w, EndpointFacts &) { w.reliability = dds_RELIABLE_RELIABILITY_QOS; },
         MatchVerdict::matches, {}},
        {"volatile offered, transient local requested",
         [](EndpointFacts &, EndpointFacts &r) { r.durability = dds_TRANSIENT_LOCAL_DURABILITY_QOS; },
         MatchVerdict::will_not_match, {"durability: writer offers VOLATILE, reader requests TRANSIENT_LOCAL"}},
        {"deadline offered 1.5 s, requested 1 s",
         [](EndpointFacts &w, EndpointFacts &r) {
             // An offered deadline longer than the requested one refuses the pair. Here 1.5 s is
             // offered against 1 s, and the numbers are printed with trailing zeros dropped.
             w.deadline = {1, 500000000};
             r.deadline = {1, 0};
         },
         MatchVerdict::will_not_match, {"deadline: writer offers 1.5 s, reader requests 1 s"}},
        {"deadline offered a nanosecond longer",
         [](EndpointFacts &w, EndpointFacts &r) {
             // One nanosecond over is enough to refuse. The reason then prints all nine decimal
             // places, 1.000000001 s.
             w.deadline = {1, 1};
             r.deadline = {1, 0};
         },
         MatchVerdict::will_not_match, {"deadline: writer offers 1.000000001 s, reader requests 1 s"}},
        {"deadline offered a nanosecond shorter",
         [](EndpointFacts &w, EndpointFacts &r) {
             // 0.999999999 s is below 1 s even though its nanosecond field, 999999999, is above 0.
             // So the comparison must weigh seconds before nanoseconds.
             w.deadline = {0, 999999999};
             r.deadline = {1, 0};
         },
         MatchVerdict::matches, {}},
        {"deadline infinite offered, finite requested",
         [](EndpointFacts &w, EndpointFacts &r) {
             // An infinite offer is longer than any finite request, here 3600 s, and it is printed
             // as the word infinite.
             w.deadline = INFINITE;
             r.deadline = {3600, 0};
         },
         MatchVerdict::will_not_match, {"deadline: writer offers infinite, reader requests 3600 s"}},
        {"deadline finite offered, infinite requested",
         [](EndpointFacts &w, EndpointFacts &) { w.deadline = {0, 1}; }, MatchVerdict::matches, {}},
        {"latency budget offered longer",
         [](EndpointFacts &w, EndpointFacts &r) {
             // Latency budget follows the deadline rule: 2 ns offered against 1 ns requested
             // refuses the pair.
             w.latency_budget = {0, 2};
             r.latency_budget = {0, 1};
         },
         MatchVerdict::will_not_match, {"latency budget: writer offers 0.000000002 s, reader requests 0.000000001 s"}},
        {"liveliness kind and lease both short",
         [](EndpointFacts &w, EndpointFacts &r) {
             // Two faults in one pair give two reasons, kind before lease. MANUAL_BY_TOPIC
             // requested outranks the writer's AUTOMATIC, and 10 s offered exceeds the 5 s
             // requested.
             r.liveliness = dds_MANUAL_BY_TOPIC_LIVELINESS_QOS;
             w.lease_duration = {10, 0};
             r.lease_duration = {5, 0};
         },
         MatchVerdict::will_not_match,
         {"liveliness: writer offers AUTOMATIC, reader requests MANUAL_BY_TOPIC",
          "liveliness lease duration: writer offers 10 s, reader requests 5 s"}},
        {"ownership differs either way",
         [](EndpointFacts &w, EndpointFacts &) { w.ownership = dds_EXCLUSIVE_OWNERSHIP_QOS; },
         MatchVerdict::will_not_match, {"ownership: writer offers EXCLUSIVE, reader requests SHARED"}},
        {"destination order by reception offered, by source requested",
         [](EndpointFacts &, EndpointFacts &r) {
             // BY_SOURCE_TIMESTAMP requested outranks the BY_RECEPTION_TIMESTAMP that the writer
             // offers by default.
             r.destination_order = dds_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS;
         },
         MatchVerdict::will_not_match,
         {"destination order: writer offers BY_RECEPTION_TIMESTAMP, reader requests BY_SOURCE_TIMESTAMP"}},
        {"presentation scope and accesses short",
         [](EndpointFacts &, EndpointFacts &r) { r.presentation = {dds_TOPIC_PRESENTATION_QOS, 1, 1}; },
         MatchVerdict::will_not_match,
         {"presentation access scope: writer offers INSTANCE, reader requests TOPIC",
          "presentation coherent access: writer offers none, reader requests coherent access",
          "presentation ordered access: writer offers none, reader requests ordered access"}},
        {"XCDR offered, XCDR2 only accepted",
         [](EndpointFacts &w, EndpointFacts &r) {
             // The reader's list is what it accepts. The writer's XCDR is not in it, so the reason
             // says XCDR2 only.
             w.representations = {dds_XCDR_DATA_REPRESENTATION};
             r.representations = {dds_XCDR2_DATA_REPRESENTATION};
         },
         MatchVerdict::will_not_match, {"data representation: writer offers XCDR, reader accepts XCDR2 only"}},
        {"XCDR2 offered first, both accepted",
         [](EndpointFacts &w, EndpointFacts &r) {
             // The reader lists the same two representations in another order and the pair still
             // matches, so the order of the reader's list does not decide.
             w.representations = {dds_XCDR2_DATA_REPRESENTATION, dds_XCDR_DATA_REPRESENTATION};
             r.representations = {dds_XCDR_DATA_REPRESENTATION, dds_XCDR2_DATA_REPRESENTATION};
         },
         MatchVerdict::matches, {}},
        {"XCDR2 offered, nothing announced by the reader (XCDR)",
         [](EndpointFacts &w, EndpointFacts &) { w.representations = {dds_XCDR2_DATA_REPRESENTATION}; },
         MatchVerdict::will_not_match, {"data representation: writer offers XCDR2, reader accepts XCDR only"}},
        {"keyed against keyless", [](EndpointFacts &, EndpointFacts &r) { r.match.key_kind = dds_TOPIC_NO_KEY; },
         MatchVerdict::will_not_match, {"keyed against keyless: writer keyed, reader keyless"}},
        {"keyed against unknown", [](EndpointFacts &, EndpointFacts &r) { r.match.key_kind = dds_TOPIC_KEY_UNKNOWN; },
         MatchVerdict::matches, {}},
        {"type names differ without type information",
         [](EndpointFacts &w, EndpointFacts &r) {
             // Only the writer announced type information, so the differing names alone refuse the
             // pair.
             w.match.type_information = dds_TYPE_INFORMATION_ANNOUNCED;
             r.type = "demo::Text2";
         },
         MatchVerdict::will_not_match,
         {"type names differ: writer 'demo::Text', reader 'demo::Text2', and not both announced type information"}},
        {"type names differ with type information on both sides",
         [](EndpointFacts &w, EndpointFacts &r) {
             // Once both sides have announced type information, different names are no longer a
             // refusal. The verdict is undecided, with a reason saying why.
             w.match.type_information = r.match.type_information = dds_TYPE_INFORMATION_ANNOUNCED;
             r.type = "other::Text";
         },
         MatchVerdict::undecided,
         {"type names differ: writer 'demo::Text', reader 'other::Text'; both announced type information, so "
          "whether the types are assignable decides, which discovery alone cannot tell"}},
        {"undecided types yet refused for a policy",
         [](EndpointFacts &w, EndpointFacts &r) {
             // A policy refusal outweighs an undecided type. The verdict is will_not_match, and
             // only the ownership reason is expected, with the type remark left out.
             w.match.type_information = r.match.type_information = dds_TYPE_INFORMATION_ANNOUNCED;
             r.type = "other::Text";
             r.ownership = dds_EXCLUSIVE_OWNERSHIP_QOS;
         },
         MatchVerdict::will_not_match, {"ownership: writer offers SHARED, reader requests EXCLUSIVE"}},
    };
    // Every case starts from two fresh baselines. Verdicts are compared by name so that a failure
    // prints readable text, and the reasons are derived from the pair together with its analysis.
    for (const auto &c : cases) {
        EndpointFacts writer = endpoint(), reader = endpoint();
        c.change(writer, reader);
        PairAnalysis analysis = analyse_pair(writer, reader);
        EXPECT_EQ(match_verdict_name(analysis.verdict), std::string(match_verdict_name(c.verdict))) << c.name;
        EXPECT_EQ(match_reasons(writer, reader, analysis), c.reasons) << c.name;
    }
}

// A near miss is a name equal to another when case is ignored, or within two edits of it, but
// never the identical name. "chtater" swaps two letters and stays within two edits. "chat" drops
// three letters, "rt/chatter" adds three and "telemetry_raw" adds four, so all are too far. "a"
// against "b" is one edit, so even one-letter names count.
TEST(NearMiss, EqualIgnoringCaseOrWithinTwoEdits) {
    const struct {
        const char *name, *other;
        bool near;
    } cases[] = {
        {"chatter", "Chatter", true},   {"chatter", "CHATTER", true}, {"chatter", "chater", true},
        {"chatter", "chatterr", true},  {"chatter", "chtater", true}, {"chatter", "chat", false},
        {"chatter", "chatter", false},  {"rt/chatter", "chatter", false}, {"a", "b", true},
        {"telemetry", "telemetry_raw", false},
    };
    for (const auto &c : cases) EXPECT_EQ(near_miss(c.name, c.other), c.near) << c.name << " / " << c.other;
    // The third argument is a limit. Below it, the full distance comes back: kitten to sitting is
    // 3 with a limit of 5.
    EXPECT_EQ(name_distance("kitten", "sitting", 5), 3);
    EXPECT_EQ(name_distance("kitten", "sitting", 2), 3) << "counted up to the limit only";
    // Past the limit, the count stops at the limit plus one. With a limit of 2, kitten against
    // sitting gives 3, and so does "" against "abcdef", whose full distance is 6.
    EXPECT_EQ(name_distance("", "abcdef", 2), 3);
}

}  // namespace
