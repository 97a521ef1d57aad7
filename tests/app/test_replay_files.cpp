// The real executable on recordings it cannot replay: each gives exit status 2 and a message on
// standard error that names the file and the problem, and nothing on standard output. A good
// recording replays headless with the snapshot at a moment, which says whether it lies in a gap
// of the recording. A recording that cannot be created stops the monitor likewise.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../recording/participants_recording.h"
#include "monitor_yaml.h"
#include "test_support.h"

using test_support::CommandResult;
using recording_test::edit_recording;
using test_support::TempDir;

namespace {

class ReplayFiles : public ::testing::Test {
protected:
    // Ten participants joining, one per 100 ms of recorded time, the last one leaving at 1.5 s.
    std::string good_recording(const std::string &name) {
        std::vector<recording_test::ParticipantEvent> events;
        for (unsigned char i = 1; i <= 10; ++i) events.push_back({i * 100000000LL, i, true});
        events.push_back({1500000000LL, 10, false});
        std::string path = dir.path() + "/" + name;
        recording_test::write_participants_recording(path, events);
        return path;
    }

    struct Run {
        int exit_status;
        std::string standard_output;
        std::string standard_error;
    };

    Run replay(const std::string &options) {
        std::string monitor = dir.write("monitor.yaml", monitor_yaml::valid());
        std::string out = dir.path() + "/stdout", err = dir.path() + "/stderr";
        CommandResult result = test_support::run_command(
            "(env -u DISPLAY -u WAYLAND_DISPLAY MONITOR_CONFIG='" + monitor + "' " + VODAZADA_MONITOR_EXE +
            " --snapshot=- --speed=0 " + options + " > '" + out + "' 2> '" + err + "')");
        return {result.exit_status, test_support::read_file(out), test_support::read_file(err)};
    }

    TempDir dir;
};

struct BadFile {
    const char *name;
    std::string problem;
};

TEST_F(ReplayFiles, AFileThatIsNoRecordingToReplayGivesStatus2AndSaysWhichAndWhy) {
    std::string text = dir.write("notes.txt", std::string(4096, 'x'));
    std::string version = good_recording("version.db");
    edit_recording(version, "UPDATE meta SET value = '99' WHERE name = 'format_version'");
    std::string no_table = good_recording("no_table.db");
    edit_recording(no_table, "DROP TABLE samples");
    std::string no_meta = good_recording("no_meta.db");
    edit_recording(no_meta, "DELETE FROM meta");
    std::string truncated = good_recording("truncated.db");
    edit_recording(truncated, "PRAGMA journal_mode=DELETE; CREATE TABLE filler(x); INSERT INTO filler "
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                    "SELECT randomblob(100) FROM n");
    ASSERT_EQ(truncate(truncated.c_str(), 8192), 0);
    const BadFile cases[] = {
        {"notes.txt", text + ": not an SQLite 3 file"},
        {"version.db", version + ": format version 99, this monitor replays version 1"},
        {"no_table.db", no_table + ": not a recording: the table 'samples' is missing"},
        {"no_meta.db", no_meta + ": not a recording: no format version"},
        {"truncated.db", truncated + ": damaged or truncated"},
        {"missing.db", dir.path() + "/missing.db: cannot open"},
    };
    for (const BadFile &c : cases) {
        Run run = replay("--replay=" + dir.path() + "/" + c.name);
        EXPECT_EQ(run.exit_status, 2) << c.name << ": " << run.standard_error;
        EXPECT_NE(run.standard_error.find("vodazada_monitor: " + c.problem), std::string::npos)
            << c.name << ":\n" << run.standard_error;
        EXPECT_EQ(run.standard_output, "") << c.name;
    }
}

TEST_F(ReplayFiles, TheSnapshotAtAMomentHasWhatWasRecordedUpToIt) {
    std::string path = good_recording("good.db");
    const struct {
        const char *at;
        size_t alive;
        size_t gone;
    } moments[] = {{"0.25", 2, 0}, {"1.2", 10, 0}, {"", 9, 1}};
    for (const auto &moment : moments) {
        Run run = replay("--replay=" + path + (moment.at[0] != '\0' ? std::string(" --at=") + moment.at : ""));
        ASSERT_EQ(run.exit_status, 0) << run.standard_error;
        auto count = [&](const std::string &text) {
            size_t found = 0;
            for (size_t at = run.standard_output.find(text); at != std::string::npos;
                 at = run.standard_output.find(text, at + 1))
                ++found;
            return found;
        };
        EXPECT_EQ(count("\"alive\": true"), moment.alive) << "at " << moment.at;
        EXPECT_EQ(count("\"alive\": false"), moment.gone) << "at " << moment.at;
    }
}

// Samples dropped while recording between 0.4 s and 0.8 s: the snapshot of a moment in that gap
// says its picture is incomplete, in the document and in a warning, and keeps the snapshot's exit
// status; one outside it, or of a recording made before gaps were kept, does not. Gap rows that
// do not fit are left out. Every replay says how many samples were dropped while recording.
TEST_F(ReplayFiles, TheSnapshotOfAMomentInAGapSaysItsPictureIsIncomplete) {
    std::string with_gap = good_recording("gap.db");
    edit_recording(with_gap,
                   "INSERT INTO gaps(from_ns, to_ns, dropped) VALUES(400000000, 800000000, 1234),"
                   " ('soon', 1200000000, 1), (1300000000, 1100000000, 1);"
                   "UPDATE meta SET value = '1234' WHERE name = 'dropped_samples'");
    std::string without_gaps = good_recording("old.db");
    edit_recording(without_gaps, "DROP TABLE gaps; UPDATE meta SET value = '1234' WHERE name = 'dropped_samples'");
    const struct {
        std::string path;
        const char *at;
        bool incomplete;
    } moments[] = {{with_gap, "0.6", true},   {with_gap, "0.4", true},     {with_gap, "0.25", false},
                   {with_gap, "1.2", false},  {with_gap, "", false},       {without_gaps, "0.6", false}};
    for (const auto &moment : moments) {
        SCOPED_TRACE(moment.path + " at " + moment.at);
        Run run = replay("--replay=" + moment.path + (moment.at[0] != '\0' ? std::string(" --at=") + moment.at : ""));
        EXPECT_EQ(run.exit_status, 0) << run.standard_error;
        const nlohmann::json document = nlohmann::json::parse(run.standard_output, nullptr, false);
        const nlohmann::json recording = document.is_object() ? document.value("recording", nlohmann::json()) : nullptr;
        ASSERT_TRUE(recording.is_object()) << run.standard_output;
        EXPECT_EQ(recording.value("dropped_samples", 0), 1234);
        EXPECT_EQ(recording.value("incomplete", !moment.incomplete), moment.incomplete);
        EXPECT_NE(run.standard_error.find("1234 samples were dropped while recording"), std::string::npos)
            << run.standard_error;
        const bool warned = run.standard_error.find("s is incomplete: 1234 samples were dropped while recording "
                                                    "between 0.400 s and 0.800 s") != std::string::npos;
        EXPECT_EQ(warned, moment.incomplete) << run.standard_error;
        if (moment.incomplete)
            EXPECT_EQ(recording.value("gap", nlohmann::json()),
                      nlohmann::json::parse(R"({"from_sec": 0.4, "to_sec": 0.8, "dropped_samples": 1234})"));
        else
            EXPECT_FALSE(recording.contains("gap"));
    }
}

TEST_F(ReplayFiles, ARecordingThatCannotBeCreatedGivesStatus2AndLeavesAnExistingFileAlone) {
    const std::string existing = dir.write("existing.db", "someone else's file");
    const BadFile cases[] = {
        {"existing.db", "Cannot create the recording " + existing + ": the file already exists"},
        {"missing/night.db", "Cannot create the recording " + dir.path() + "/missing/night.db: unable to open"},
    };
    for (const BadFile &c : cases) {
        std::string monitor = dir.write("monitor.yaml", monitor_yaml::valid());
        CommandResult result = test_support::run_command("env -u DISPLAY MONITOR_CONFIG='" + monitor + "' " +
                                                         VODAZADA_MONITOR_EXE + " --snapshot=/dev/null --record=" +
                                                         dir.path() + "/" + c.name);
        EXPECT_EQ(result.exit_status, 2) << c.name;
        EXPECT_NE(result.output.find("vodazada_monitor: " + c.problem), std::string::npos) << result.output;
    }
    EXPECT_EQ(test_support::read_file(existing), "someone else's file");
}

// A run that cannot run (here: its snapshot cannot be written) recorded nothing: its recording
// file goes, so that it does not block the name for the next try.
TEST_F(ReplayFiles, ARunThatCannotRunLeavesNoRecordingFileBehind) {
    std::string monitor = dir.write("monitor.yaml", monitor_yaml::valid());
    const std::string recording = dir.path() + "/night.db";
    CommandResult result = test_support::run_command("env -u DISPLAY MONITOR_CONFIG='" + monitor + "' " +
                                                     VODAZADA_MONITOR_EXE + " --snapshot=" + dir.path() +
                                                     "/missing/out.json --record=" + recording);
    EXPECT_EQ(result.exit_status, 2) << result.output;
    EXPECT_NE(access(recording.c_str(), F_OK), 0) << "the recording of a run that could not run was left";
}

}  // namespace
