// The real executable on recordings it cannot replay: each gives exit status 2 and a message on
// standard error that names the file and the problem, and nothing on standard output. A damaged
// row is skipped and counted in the log instead. A good recording replays headless with the
// snapshot at a moment, which says whether it lies in a gap of the recording; a moment it does
// not cover gives status 2 and the span it covers. A recording that cannot be created stops the
// monitor likewise.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../recording/participants_recording.h"
#include "monitor_yaml.h"
#include "recording_file.h"
#include "replay_moment.h"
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
            "(env -u DISPLAY -u WAYLAND_DISPLAY TZ=UTC MONITOR_CONFIG='" + monitor + "' " + VODAZADA_MONITOR_EXE +
            " --snapshot=- --speed=0 " + options + " > '" + out + "' 2> '" + err + "')");
        return {result.exit_status, test_support::read_file(out), test_support::read_file(err)};
    }

    // How many times text is in the replay's standard output.
    static size_t count(const Run &run, const std::string &text) {
        size_t found = 0;
        for (size_t at = run.standard_output.find(text); at != std::string::npos;
             at = run.standard_output.find(text, at + 1))
            ++found;
        return found;
    }

    static int64_t start_time_ns(const std::string &path) {
        std::string error;
        auto file = RecordingFile::open(path, &error);
        EXPECT_NE(file, nullptr) << error;
        return file != nullptr ? file->start_time_ns() : 0;
    }

    TempDir dir;
};

const int64_t SECOND_NS = 1000000000;

// A time as the snapshot's "time" or as --at takes it, in UTC (the replays run with TZ=UTC).
std::string utc(int64_t time_ns, const char *format) {
    time_t seconds = static_cast<time_t>(time_ns / SECOND_NS);
    struct tm moment {};
    gmtime_r(&seconds, &moment);
    char text[32];
    strftime(text, sizeof text, format, &moment);
    return text;
}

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
        {"version.db", version + ": format version 99, this monitor replays versions 1 to 2"},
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
    // A recording that ended while its disk was full ends with a gap: its moments are covered.
    std::string trailing = good_recording("trailing.db");
    edit_recording(trailing, "INSERT INTO gaps(from_ns, to_ns, dropped) VALUES(1400000000, 2000000000, 7)");
    Run run = replay("--replay=" + trailing + " --at=1.8");
    EXPECT_EQ(run.exit_status, 0) << run.standard_error;
    EXPECT_NE(run.standard_error.find("the picture at 1.800 s is incomplete"), std::string::npos) << run.standard_error;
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

struct DamagedFile {
    const char *name;
    const char *loosened;  // a table whose NOT NULLs are dropped first, or ""
    std::string sql;
    int exit_status;
    std::string problem;  // on standard error, after "vodazada_monitor: " or the log's "Main "
    size_t alive, gone;   // in the snapshot, with status 0
};

// None crashes: a damaged meta row the replay needs refuses the file with status 2, the file
// named and the problem; a damaged sample row is skipped and counted in the log, the rest
// replayed, and the snapshot has the time of the last sample replayed.
TEST_F(ReplayFiles, ADamagedRecordingIsRefusedOrItsDamagedRowsAreSkippedAndCounted) {
    const DamagedFile cases[] = {
        {"null_meta_name.db", "", "INSERT INTO meta VALUES(NULL, 'x')", 0, "", 9, 1},
        {"null_domain.db", "meta", "UPDATE meta SET value = NULL WHERE name = 'domain_id'", 0, "", 9, 1},
        {"null_version.db", "meta", "UPDATE meta SET value = NULL WHERE name = 'format_version'", 2,
         "not a recording: no format version (the meta row 'format_version' has no value)", 0, 0},
        {"null_start.db", "meta", "UPDATE meta SET value = NULL WHERE name = 'start_time_ns'", 2,
         "no start time (the meta row 'start_time_ns' has no value)", 0, 0},
        {"negative_start.db", "", "UPDATE meta SET value = '-5' WHERE name = 'start_time_ns'", 2,
         "the start time -5 is before 1970", 0, 0},
        {"big_domain.db", "", "UPDATE meta SET value = '4294967303' WHERE name = 'domain_id'", 2,
         "the domain id '4294967303' is not a 32-bit whole number", 0, 0},
        {"null_reader.db", "readers", "UPDATE readers SET name = NULL WHERE id = 0", 0,
         "11 damaged rows skipped; the first, row 1: its reader 0 is none of the monitor's readers", 0, 0},
        {"huge_time.db", "", "UPDATE samples SET at_ns = 9223372036854775000 WHERE seq = 11", 0,
         "1 damaged row skipped: row 11: its time 9223372036854775000 ns after the start runs past the year 2262",
         10, 0},
        {"negative_time.db", "", "UPDATE samples SET at_ns = -1 WHERE seq = 11", 0,
         "1 damaged row skipped: row 11: its time -1 is before the start", 10, 0},
    };
    for (const DamagedFile &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = good_recording(c.name);
        const int64_t start_ns = start_time_ns(path);
        if (*c.loosened != '\0')
            edit_recording(path, std::string("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = "
                                             "replace(sql, ' NOT NULL', '') WHERE name = '") + c.loosened + "'");
        edit_recording(path, c.sql);
        Run run = replay("--replay=" + path);
        EXPECT_EQ(run.exit_status, c.exit_status) << run.standard_error;
        if (c.exit_status == 2) {
            EXPECT_NE(run.standard_error.find("vodazada_monitor: " + path + ": " + c.problem), std::string::npos)
                << run.standard_error;
            EXPECT_EQ(run.standard_output, "");
            continue;
        }
        if (c.problem.empty())
            EXPECT_EQ(run.standard_error.find("damaged"), std::string::npos) << run.standard_error;
        else
            EXPECT_NE(run.standard_error.find("Main " + path + ": " + c.problem), std::string::npos)
                << run.standard_error;
        EXPECT_EQ(count(run, "\"alive\": true"), c.alive);
        EXPECT_EQ(count(run, "\"alive\": false"), c.gone);
        // The last sample replayed: the participant leaving at 1.5 s, or the last one joining at 1 s.
        const int64_t last_ns = c.alive == 0 ? 0 : c.gone == 1 ? 1500000000 : 1000000000;
        EXPECT_NE(run.standard_output.find("\"time\": \"" + utc(start_ns + last_ns, "%Y-%m-%dT%H:%M:%SZ") + "\""),
                  std::string::npos)
            << run.standard_output.substr(0, 300);
    }
}

// --at up to the end of the recording, as seconds or a clock time within the span it covers;
// past its end, or a clock time it does not cover (before its start, after its end), gives
// status 2 and the span.
TEST_F(ReplayFiles, AMomentTheRecordingDoesNotCoverGivesStatus2AndTheSpanItCovers) {
    setenv("TZ", "UTC", 1);
    tzset();
    const std::string path = good_recording("moments.db");
    const int64_t start = start_time_ns(path), end = start + 1500000000;
    auto clock = [](int64_t time_ns) { return utc(time_ns, "%H:%M:%S"); };
    const std::string covers = path + ": --at=%s names no moment of it: the recording covers " +
                               replay_span_text(start, end) + " (0 to 1.5 s)";
    const struct {
        std::string at;
        int exit_status;
        int64_t shown_ns;  // the snapshot's time, with status 0
    } moments[] = {
        {"2", 2, 0},
        {"1.500000001", 2, 0},
        {clock(start - SECOND_NS), 2, 0},   // before the start: its next occurrence is a day later
        {clock(end + 2 * SECOND_NS), 2, 0},
        {"1.5", 0, end},
        {clock(end), 0, end / SECOND_NS * SECOND_NS},
        {clock(start), 0, start},           // the start's own second: the start
        {"0.25", 0, start + 250000000},
    };
    for (const auto &moment : moments) {
        SCOPED_TRACE("--at=" + moment.at);
        Run run = replay("--replay=" + path + " --at=" + moment.at);
        EXPECT_EQ(run.exit_status, moment.exit_status) << run.standard_error;
        if (moment.exit_status == 2) {
            std::string expected = covers;
            expected.replace(expected.find("%s"), 2, moment.at);
            EXPECT_NE(run.standard_error.find("vodazada_monitor: " + expected), std::string::npos)
                << run.standard_error;
            EXPECT_EQ(run.standard_output, "");
        } else {
            EXPECT_NE(run.standard_output.find("\"time\": \"" + utc(moment.shown_ns, "%Y-%m-%dT%H:%M:%SZ") + "\""),
                      std::string::npos)
                << run.standard_output.substr(0, 300);
        }
    }
}

}  // namespace
