// DDS as the oracle of the monitor's match verdicts: for each row of a table, one writer process
// and one reader process (match_peer, plain Cyclone DDS) with the row's QoS, partitions and type,
// on a topic named after the row. DDS's own matched and incompatible-QoS statuses give its
// verdict, which must be the table's; then the real executable's headless snapshot of the same
// domain must give the same verdict for that writer/reader pair.
#include <chrono>
#include <fstream>
#include <iomanip>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cyclone_fixture.h"

using namespace e2e;
using json = nlohmann::json;

namespace {

const std::string kSecond = "1000000000";

struct Row {
    Row(std::string name, std::vector<std::string> writer, std::vector<std::string> reader, std::string dds,
        bool may_be_undecided = false, std::string reader_topic = "")
        : name(std::move(name)), writer(std::move(writer)), reader(std::move(reader)), dds(std::move(dds)),
          may_be_undecided(may_be_undecided), reader_topic(std::move(reader_topic)) {}

    std::string name;  // the topic of both peers (of the writer alone when reader_topic is set)
    std::vector<std::string> writer, reader;  // the peers' options
    // DDS's verdict: "matched", "no match" (silently) or "incompatible <policy>".
    std::string dds;
    bool may_be_undecided;    // where only assignability of the types can tell
    std::string reader_topic;  // a topic name of the reader's own: the pair is no pair
};

// What one peer has printed so far.
struct PeerView {
    bool ready = false;
    int matched = 0;
    std::string incompatible;  // the last policy reported
};

PeerView read_peer(const std::string &path) {
    PeerView view;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string what, value;
        words >> what >> value;
        if (what == "ready") view.ready = true;
        if (what == "matched" && !value.empty()) view.matched = std::stoi(value);
        if (what == "incompatible") view.incompatible = value;
    }
    return view;
}

// DDS's verdict on a row from what both peers printed; empty while it has not settled.
std::string dds_verdict(const PeerView &writer, const PeerView &reader) {
    const std::string &w = writer.incompatible, &r = reader.incompatible;
    if (!w.empty() && !r.empty() && w != r) return "incompatible writer " + w + ", reader " + r;
    if (!w.empty() || !r.empty()) return "incompatible " + (w.empty() ? r : w);
    if (writer.matched == 1 && reader.matched == 1) return "matched";
    return "";
}

// One line of a table of differences: the row's name and its two sides, in columns.
std::string table_line(const std::string &row, const std::string &expected, const std::string &seen) {
    std::ostringstream line;
    line << "  " << std::left << std::setw(48) << row << std::setw(36) << expected << seen << "\n";
    return line.str();
}

// A reason list as one line.
std::string joined(const json &reasons) {
    std::string text;
    for (const json &reason : reasons) text += (text.empty() ? "" : "; ") + reason.get<std::string>();
    return text;
}

class MatchOracleTest : public CycloneMonitorTest {
protected:
    // Starts both peers of every row at once, each row on its own topic.
    void start_peers(const std::vector<Row> &rows) {
        for (const Row &row : rows) {
            std::vector<std::string> writer = {MATCH_PEER_EXE, std::to_string(domain_id), "writer", row.name};
            std::vector<std::string> reader = {MATCH_PEER_EXE, std::to_string(domain_id), "reader",
                                               row.reader_topic.empty() ? row.name : row.reader_topic};
            writer.insert(writer.end(), row.writer.begin(), row.writer.end());
            reader.insert(reader.end(), row.reader.begin(), row.reader.end());
            spawn(row.name + ".writer", writer);
            spawn(row.name + ".reader", reader);
        }
    }

    PeerView peer(const Row &row, const std::string &side) const {
        return read_peer(dir.path() + "/" + row.name + "." + side + ".out");
    }

    // Waits until DDS has settled every row (matched, or an incompatible-QoS report), or until
    // nothing has changed for a few seconds once some row has; returns row -> DDS's verdict.
    std::map<std::string, std::string> dds_verdicts(const std::vector<Row> &rows) {
        std::map<std::string, std::string> verdicts;
        auto last_change = std::chrono::steady_clock::now();
        auto quiet_for = [&] { return std::chrono::steady_clock::now() - last_change; };
        wait_until(
            [&] {
                bool all_settled = true, any_settled = false;
                for (const Row &row : rows) {
                    std::string verdict = dds_verdict(peer(row, "writer"), peer(row, "reader"));
                    if (verdict != verdicts[row.name]) last_change = std::chrono::steady_clock::now();
                    verdicts[row.name] = verdict;
                    all_settled = all_settled && !verdict.empty();
                    any_settled = any_settled || !verdict.empty();
                }
                return all_settled || (any_settled && quiet_for() > std::chrono::seconds(5));
            },
            std::chrono::seconds(40));
        for (const Row &row : rows)
            if (verdicts[row.name].empty())
                verdicts[row.name] = peer(row, "writer").ready && peer(row, "reader").ready ? "no match"
                                                                                          : "a peer did not start";
        return verdicts;
    }

    // The table's DDS verdicts against DDS's, then the monitor's against DDS's; every difference
    // in one table.
    void check(const std::vector<Row> &rows) {
        start_peers(rows);
        std::map<std::string, std::string> dds = dds_verdicts(rows);
        std::string dds_differences;
        for (const Row &row : rows)
            if (dds[row.name] != row.dds)
                dds_differences += table_line(row.name, "table: " + row.dds, "DDS: " + dds[row.name]);
        if (!dds_differences.empty()) ADD_FAILURE() << "DDS did not do what the table says:\n" << dds_differences;

        MonitorRun run = run_snapshot(VODAZADA_MONITOR_EXE, snapshot_monitor_file(), "--settle=3 --timeout=30");
        ASSERT_LE(run.exit_status, 1) << run.standard_error;
        json document;
        ASSERT_NO_THROW(document = json::parse(run.standard_output)) << run.standard_output;
        ASSERT_TRUE(document.contains("topics")) << "the snapshot has no topics section";
        std::map<std::string, json> topics;
        for (const json &topic : document.at("topics")) topics[topic.at("name")] = topic;

        std::string monitor_differences;
        for (const Row &row : rows) {
            std::string difference = row.reader_topic.empty() ? pair_difference(row, dds[row.name], topics)
                                                              : near_miss_difference(row, topics);
            if (!difference.empty()) monitor_differences += table_line(row.name, "DDS: " + dds[row.name], difference);
        }
        if (!monitor_differences.empty())
            ADD_FAILURE() << "the monitor's verdicts differ from DDS's:\n" << monitor_differences;
    }

private:
    // "" when the monitor's verdict on the row's one pair agrees with DDS's.
    static std::string pair_difference(const Row &row, const std::string &dds,
                                       const std::map<std::string, json> &topics) {
        auto found = topics.find(row.name);
        if (found == topics.end()) return "monitor: no such topic";
        const json &topic = found->second;
        if (topic.at("writers").size() != 1 || topic.at("readers").size() != 1 || topic.at("pairs").size() != 1)
            return "monitor: not one writer, one reader and one pair: " + topic.dump();
        const json &pair = topic.at("pairs").at(0);
        const std::string verdict = pair.at("verdict");
        const std::string expected = dds == "matched" ? "matches" : "will not match";
        if (verdict != expected && !(row.may_be_undecided && verdict == "undecided"))
            return "monitor: " + verdict + " (" + joined(pair.at("reasons")) + ")";
        if (verdict == "undecided") return "";  // neither counted as matched nor as matching nobody
        const size_t matched = verdict == "matches" ? 1 : 0;
        if (topic.at("matched_pairs") != matched || topic.at("unmatched").size() != 2 * (1 - matched))
            return "monitor: " + verdict + ", but matched_pairs " + topic.at("matched_pairs").dump() +
                   " and unmatched " + topic.at("unmatched").dump();
        return "";
    }

    // "" when the monitor pairs nothing across the two topic names and calls one a near miss of
    // the other.
    static std::string near_miss_difference(const Row &row, const std::map<std::string, json> &topics) {
        auto writer_topic = topics.find(row.name), reader_topic = topics.find(row.reader_topic);
        if (writer_topic == topics.end() || reader_topic == topics.end())
            return "monitor: not both topics '" + row.name + "' and '" + row.reader_topic + "'";
        if (!writer_topic->second.at("pairs").empty() || !reader_topic->second.at("pairs").empty())
            return "monitor pairs a writer and a reader of different topics";
        for (const auto &[topic, other] : {std::pair{writer_topic, row.reader_topic}, {reader_topic, row.name}})
            for (const json &miss : topic->second.value("near_misses", json::array()))
                if (miss.get<std::string>().find("'" + other + "'") != std::string::npos) return "";
        return "monitor names no near miss between '" + row.name + "' and '" + row.reader_topic + "'";
    }
};

TEST_F(MatchOracleTest, Partitions) {
    check({
        {"partitions_differ", {"--partitions=a"}, {"--partitions=b"}, "incompatible Partition"},
        {"partition_wildcard", {"--partitions=sensors"}, {"--partitions=sensor*"}, "matched"},
        {"partition_wildcard_writer_side", {"--partitions=sensor*"}, {"--partitions=sensors"}, "matched"},
        {"partition_two_patterns", {"--partitions=sens*"}, {"--partitions=sensor?"}, "incompatible Partition"},
        {"partition_lists_share_one", {"--partitions=x,sensors"}, {"--partitions=y,sens*"}, "matched"},
        {"partition_default_vs_named", {}, {"--partitions=a"}, "incompatible Partition"},
        {"partition_both_default", {}, {}, "matched"},
        {"partition_star_vs_default", {}, {"--partitions=*"}, "matched"},
        {"partition_question_mark", {"--partitions=sensors"}, {"--partitions=sensor?"}, "matched"},
        {"partition_question_mark_one_short", {"--partitions=sensors"}, {"--partitions=sens?"},
         "incompatible Partition"},
    });
}

// Offered (writer) against requested (reader): off by a nanosecond and by a second either way,
// infinite against finite.
std::vector<Row> duration_rows(const std::string &policy, const std::string &option, const std::string &clash,
                               const std::vector<std::string> &both = {}) {
    const std::vector<std::pair<std::string, std::string>> offered_requested = {
        {"1000000001", kSecond}, {"999999999", kSecond}, {"2000000000", kSecond},
        {kSecond, "2000000000"}, {"inf", kSecond},       {kSecond, "inf"}};
    const char *names[] = {"writer_1ns_longer", "writer_1ns_shorter", "writer_1s_longer",
                           "writer_1s_shorter", "writer_infinite",    "reader_infinite"};
    std::vector<Row> rows;
    for (size_t i = 0; i < offered_requested.size(); ++i) {
        Row row{policy + "_" + names[i], both, both, i % 2 == 0 ? "incompatible " + clash : "matched"};
        row.writer.push_back(option + "=" + offered_requested[i].first);
        row.reader.push_back(option + "=" + offered_requested[i].second);
        rows.push_back(row);
    }
    return rows;
}

TEST_F(MatchOracleTest, DeadlineAndLatencyBudget) {
    std::vector<Row> rows = duration_rows("deadline", "--deadline", "Deadline");
    for (const Row &row : duration_rows("latency", "--latency", "LatencyBudget")) rows.push_back(row);
    check(rows);
}

TEST_F(MatchOracleTest, LivelinessReliabilityDurability) {
    std::vector<Row> rows = duration_rows("lease", "--lease", "Liveliness");
    const std::vector<Row> kinds = {
        {"liveliness_automatic_vs_participant", {"--liveliness=automatic"}, {"--liveliness=participant"},
         "incompatible Liveliness"},
        {"liveliness_topic_vs_automatic", {"--liveliness=topic"}, {"--liveliness=automatic"}, "matched"},
        {"reliability_best_effort_vs_reliable", {"--reliability=best_effort"}, {"--reliability=reliable"},
         "incompatible Reliability"},
        {"reliability_reliable_vs_best_effort", {"--reliability=reliable"}, {"--reliability=best_effort"}, "matched"},
        {"durability_volatile_vs_transient_local", {"--durability=volatile"}, {"--durability=transient_local"},
         "incompatible Durability"},
        {"durability_transient_local_vs_volatile", {"--durability=transient_local"}, {"--durability=volatile"},
         "matched"},
    };
    rows.insert(rows.end(), kinds.begin(), kinds.end());
    check(rows);
}

TEST_F(MatchOracleTest, OwnershipOrderPresentationRepresentationAndTypes) {
    check({
        {"ownership_shared_vs_exclusive", {}, {"--ownership=exclusive"}, "incompatible Ownership"},
        {"ownership_exclusive_vs_shared", {"--ownership=exclusive"}, {}, "incompatible Ownership"},
        {"order_reception_vs_source", {"--order=reception"}, {"--order=source"}, "incompatible DestinationOrder"},
        {"order_source_vs_reception", {"--order=source"}, {"--order=reception"}, "matched"},
        {"presentation_instance_vs_topic", {"--presentation=instance"}, {"--presentation=topic"},
         "incompatible Presentation"},
        {"presentation_not_coherent", {"--presentation=topic"}, {"--presentation=topic,coherent"},
         "incompatible Presentation"},
        {"presentation_group_ordered", {"--presentation=group,coherent,ordered"}, {"--presentation=topic,ordered"},
         "matched"},
        {"representation_xcdr1_vs_xcdr2_only", {"--representation=1"}, {"--representation=2"},
         "incompatible DataRepresentation"},
        {"representation_xcdr2_vs_both", {"--representation=2"}, {"--representation=1,2"}, "matched"},
        {"keyed_vs_keyless", {"--type=keyed", "--type-name=Oracle::Sample"},
         {"--type=keyless", "--type-name=Oracle::Sample"}, "no match"},
        {"keyed_vs_keyless_without_type_information",
         {"--type=keyed", "--type-name=Oracle::Sample", "--no-type-information"},
         {"--type=keyless", "--type-name=Oracle::Sample", "--no-type-information"}, "no match"},
        {"same_type_one_side_type_information", {}, {"--no-type-information"}, "matched"},
        {"type_names_differ_with_type_information", {"--type-name=Oracle::A"}, {"--type-name=Oracle::B"}, "matched",
         true},
        {"type_names_differ_without_type_information", {"--type-name=Oracle::A", "--no-type-information"},
         {"--type-name=Oracle::B", "--no-type-information"}, "no match"},
        {"type_names_differ_one_side_type_information", {"--type-name=Oracle::A"},
         {"--type-name=Oracle::B", "--no-type-information"}, "no match"},
        {"case_only_topic", {}, {}, "no match", false, "Case_only_topic"},
    });
}

}  // namespace
