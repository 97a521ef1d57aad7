// The headless snapshot end to end: the real executable with DISPLAY unset, on a domain of the
// test's own over loopback. The demo domain gives exit status 1 and exactly its three clashes on
// standard output; ddsperf alone gives 0 and every one of its entities in a file; what keeps it
// from running gives 2 and the reason on standard error, with nothing on standard output.
#include <map>
#include <set>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "cyclone_fixture.h"
#include "demo_domain.h"

using namespace e2e;
using json = nlohmann::json;

namespace {

class SnapshotRunTest : public CycloneMonitorTest {
protected:
    using Run = MonitorRun;

    std::string monitor_file() const { return snapshot_monitor_file(); }

    Run run_snapshot(const std::string &monitor_yaml_text, const std::string &options) {
        return CycloneMonitorTest::run_snapshot(VODAZADA_MONITOR_EXE, monitor_yaml_text, options);
    }
};

// Key -> name of its participant, for every writer and reader of the document.
std::map<std::string, std::string> owners(const json &document) {
    std::map<std::string, std::string> owner;
    for (const json &host : document.at("hosts"))
        for (const json &participant : host.at("participants"))
            for (const char *list : {"writers", "readers"})
                for (const json &endpoint : participant.at(list))
                    owner[endpoint.at("key")] = participant.value("name", "");
    return owner;
}

TEST_F(SnapshotRunTest, TheDemoDomainGivesStatus1AndExactlyItsTwoQosClashesAndItsTwoTypeClashes) {
    spawn("demo", demo_command(VODAZADA_DEMO_EXE, dir, domain_id, 60));
    Run run = run_snapshot(monitor_file(), "--settle=3 --timeout=40");
    ASSERT_EQ(run.exit_status, 1) << run.standard_error;
    json document;
    ASSERT_NO_THROW(document = json::parse(run.standard_output)) << "standard output is the document alone";
    EXPECT_EQ(document.at("domain_id"), domain_id);

    std::map<std::string, std::string> owner = owners(document);
    std::set<std::pair<std::string, std::string>> clashes;  // topic, rules
    for (const json &pair : document.at("findings").at("incompatible_qos")) {
        clashes.emplace(pair.at("topic"), pair.at("rules").dump());
        std::string topic = pair.at("topic");
        EXPECT_NE(owner[pair.at("writer")].find("(/demotalker)"), std::string::npos) << topic;
        EXPECT_NE(owner[pair.at("reader")].find(topic == "chatter" ? "(/demolistener)" : "(/toolsrecorder)"),
                  std::string::npos)
            << topic;
    }
    EXPECT_EQ(clashes, (std::set<std::pair<std::string, std::string>>{{"chatter", R"(["Reliability"])"},
                                                                       {"telemetry", R"(["Durability"])"}}));

    // The agent's type hashes clash on "status"; the ROS 2 type hashes of the Iron participant's
    // talker and position logger on "rt/position".
    const json &inconsistent = document.at("findings").at("inconsistent_topics");
    ASSERT_EQ(inconsistent.size(), 2u) << inconsistent.dump();
    EXPECT_EQ(inconsistent[0].at("topic"), "rt/position");
    EXPECT_EQ(inconsistent[0].at("endpoints").size(), 2u);
    EXPECT_EQ(inconsistent[1].at("topic"), "status");
    std::set<std::string> status_owners;
    for (const json &key : inconsistent[1].at("endpoints")) status_owners.insert(owner[key]);
    ASSERT_EQ(status_owners.size(), 2u);
    EXPECT_NE(status_owners.begin()->find("(/demolistener)"), std::string::npos);
    EXPECT_NE(status_owners.rbegin()->find("(/oldlegacy_status)"), std::string::npos);
}

TEST_F(SnapshotRunTest, DdsperfAloneGivesStatus0AndEveryOneOfItsWritersAndReaders) {
    std::vector<ProbeEntity> ddsperf;
    ASSERT_TRUE(start_ddsperf_seen_by_probe(&ddsperf)) << "the probe did not see both ddsperf processes";

    const std::string file = dir.path() + "/domain.json";
    Run run = run_snapshot(monitor_file(), "--settle=2 --snapshot=" + file);
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    EXPECT_EQ(run.standard_output, "") << "the document goes to the file alone";
    json document = json::parse(test_support::read_file(file));
    std::map<std::string, std::string> owner = owners(document);
    std::set<std::string> participants;
    for (const json &participant : document.at("hosts").at(0).at("participants"))
        participants.insert(participant.at("key"));
    for (const ProbeEntity &entity : entities_of(probe(), "ddsperf")) {
        std::string key = entity_key_text(monitor_key(entity));
        if (entity.kind == "participant")
            EXPECT_EQ(participants.count(key), 1u) << "participant " << key;
        else
            EXPECT_EQ(owner.count(key), 1u) << entity.kind << " " << key << " on " << entity.fields.at("topic");
    }
}

struct CannotRunCase {
    const char *name;
    std::string monitor_yaml;  // empty: the test's valid file
    std::string options;
    std::string reason;
};

TEST_F(SnapshotRunTest, WhatKeepsItFromRunningGivesStatus2AndTheReasonOnStandardError) {
    std::string bad_domain = monitor_file();
    bad_domain.replace(bad_domain.find("domain_id: "), 11, "domain_id: x");
    const CannotRunCase cases[] = {
        {"configuration", bad_domain, "", "Config Cannot get /MONITORING/domain_id"},
        {"configuration", bad_domain, "", "Main Cannot initialize monitor configuration"},
        {"file", "", "--snapshot=" + dir.path() + "/missing/domain.json",
         "Cannot write the snapshot to " + dir.path() + "/missing/domain.json: No such file or directory"},
        {"command line", "", "--settle=soon", "soon\u201d for --settle"},
    };
    for (const CannotRunCase &c : cases) {
        Run run = run_snapshot(c.monitor_yaml.empty() ? monitor_file() : c.monitor_yaml, c.options);
        EXPECT_EQ(run.exit_status, 2) << c.name;
        EXPECT_NE(run.standard_error.find(c.reason), std::string::npos) << c.name << ":\n" << run.standard_error;
        EXPECT_EQ(run.standard_output, "") << c.name;
    }
}

}  // namespace
