// Record and replay end to end: the real executable records the demo domain over loopback (its
// leaving participant leaves once and comes back), then replays the file headless as fast as
// possible. The picture at the end equals the live one; the picture at a moment when the
// participant was gone shows it not alive; a recording cut off by kill -9 replays what it holds;
// a recording onto a full disk is said so in the live snapshot.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "../app/monitor_yaml.h"
#include "cyclone_fixture.h"
#include "demo_domain.h"
#include "recording_file.h"

using namespace e2e;
using json = nlohmann::json;

namespace {

const char FLAKY[] = "(/robotflaky_sensor)";

class ReplayRunTest : public CycloneMonitorTest {
protected:
    ReplayRunTest() {
        std::string monitor = monitor_yaml::valid("info");
        monitor.replace(monitor.find("domain_id: 7"), 12, "domain_id: " + std::to_string(domain_id));
        setenv("MONITOR_CONFIG", dir.write("monitor.yaml", monitor).c_str(), 1);
        setenv("MONITOR_VODAZADA_CONFIG",
               dir.write("monitor_vodazada.yaml",
                         "DDS:\n  transport: cyclone\n  cyclone_config: '" + loopback_cyclone_xml() + "'\n")
                   .c_str(),
               1);
    }

    // The monitor recording the domain headless; it writes its live snapshot after seconds.
    Process &start_recording(int seconds) {
        const std::string duration = std::to_string(seconds);
        return spawn("recorder", {VODAZADA_MONITOR_EXE, "--record=" + recording, "--snapshot=" + live,
                                  "--settle=" + duration, "--timeout=" + duration});
    }

    // The replay's snapshot document and exit status.
    std::pair<int, json> replay(const std::string &options) {
        const std::string out = dir.path() + "/replay.json";
        test_support::CommandResult result = test_support::run_command(
            std::string("env -u DISPLAY ") + VODAZADA_MONITOR_EXE + " --replay=" + recording +
            " --speed=0 --snapshot=" + out + " " + options);
        EXPECT_NE(result.exit_status, 2) << result.output;
        return {result.exit_status, json::parse(test_support::read_file(out), nullptr, false)};
    }

    const std::string recording = dir.path() + "/demo.db";
    const std::string live = dir.path() + "/live.json";
};

// The document without what depends on when it was taken: its time and the statistics (the
// live monitor may take a statistics sample more between its snapshot and its end).
json timeless(json document) {
    document.erase("time");
    for (json &host : document["hosts"])
        for (json &participant : host["participants"]) {
            participant.erase("statistics");
            for (const char *list : {"writers", "readers"})
                for (json &endpoint : participant[list]) endpoint.erase("statistics");
        }
    return document;
}

// Alive and not alive participants whose name holds name.
std::pair<int, int> participants_named(const json &document, const std::string &name) {
    std::pair<int, int> count{0, 0};
    for (const json &host : document.at("hosts"))
        for (const json &participant : host.at("participants"))
            if (participant.value("name", "").find(name) != std::string::npos)
                ++(participant.at("alive").get<bool>() ? count.first : count.second);
    return count;
}

double seconds_between(int64_t start_ns, std::chrono::system_clock::time_point moment) {
    return (std::chrono::duration_cast<std::chrono::nanoseconds>(moment.time_since_epoch()).count() - start_ns) / 1e9;
}

TEST_F(ReplayRunTest, TheDemoReplayedToItsEndEqualsTheLivePictureAndShowsTheLeaverGoneWhileItWas) {
    const int leave_after_sec = 20;  // gone 5 s from about 20 s after the demo starts; back before 40 s
    Process &monitor = start_recording(40);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto demo_started = std::chrono::system_clock::now();
    spawn("demo", demo_command(VODAZADA_DEMO_EXE, dir, domain_id, leave_after_sec));
    const int status = monitor.wait();
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 1) << "the demo's clashes";
    const json live_document = json::parse(test_support::read_file(live));
    ASSERT_EQ(participants_named(live_document, FLAKY), std::make_pair(1, 1)) << "left once and came back";

    auto [end_status, at_end] = replay("");
    EXPECT_EQ(end_status, 1);
    EXPECT_EQ(timeless(at_end), timeless(live_document));

    std::string error;
    auto file = RecordingFile::open(recording, &error);
    ASSERT_NE(file, nullptr) << error;
    const double gone_at = seconds_between(file->start_time_ns(), demo_started + std::chrono::milliseconds(23000));
    auto [gone_status, while_gone] = replay("--at=" + std::to_string(gone_at));
    EXPECT_EQ(participants_named(while_gone, FLAKY), std::make_pair(0, 1)) << "at " << gone_at << " s";
    EXPECT_EQ(participants_named(while_gone, "(/demotalker)"), std::make_pair(1, 0));
}

TEST_F(ReplayRunTest, ARecordingCutOffByKill9ReplaysUpToItsLastBatch) {
    Process &monitor = start_recording(60);
    spawn("demo", demo_command(VODAZADA_DEMO_EXE, dir, domain_id, 60));
    uint64_t committed = 0;
    ASSERT_TRUE(wait_until([&] {
        std::string error;
        auto file = RecordingFile::open(recording, &error);
        uint64_t malformed = 0;
        committed = 0;
        return file != nullptr && file->walk([&](const RecordedSample &) { return ++committed > 0; }, &malformed, &error) &&
               committed > 100;
    }, std::chrono::seconds(60))) << "the recording grows";
    // On a loaded machine the demo's clashing pairs may come after the first hundred samples.
    ASSERT_TRUE(wait_until([&] {
        auto [status, document] = replay("");
        return status == 1 && participants_named(document, "(/demotalker)") == std::make_pair(1, 0);
    }, std::chrono::seconds(60))) << "the recording holds the demo's clashes";
    std::this_thread::sleep_for(std::chrono::seconds(2));
    monitor.signal(SIGKILL);
    monitor.wait();

    auto [status, document] = replay("");
    EXPECT_EQ(status, 1) << "the demo's clashes were recorded";
    EXPECT_EQ(participants_named(document, "(/demotalker)"), std::make_pair(1, 0));
    std::string error;
    auto file = RecordingFile::open(recording, &error);
    ASSERT_NE(file, nullptr) << error;
    uint64_t replayable = 0, malformed = 0;
    ASSERT_TRUE(file->walk([&](const RecordedSample &) { return ++replayable > 0; }, &malformed, &error)) << error;
    EXPECT_GE(replayable, committed);
    EXPECT_EQ(malformed, 0u);
}

// A full disk under a live recording: the monitor records onto a small tmpfs of its own (in a
// private mount namespace made by unshare), which the test fills through /proc/PID/root while
// the demo runs. The live snapshot says why samples cannot be stored (its picture is whole), the
// failure is logged once, and the samples still waiting when the monitor ends are counted.
TEST_F(ReplayRunTest, AFullDiskUnderALiveRecordingIsInItsSnapshotAndLoggedOnce) {
    if (test_support::run_command("unshare -m true").exit_status != 0)
        GTEST_SKIP() << "cannot make a mount namespace (needs root)";
    const std::string disk = dir.path() + "/disk", on_disk = disk + "/demo.db";
    ASSERT_EQ(mkdir(disk.c_str(), 0700), 0);
    Process &monitor = spawn("recorder", {"unshare", "-m", "--propagation", "private", "sh", "-c",
                                          "mount -t tmpfs -o size=1m tmpfs '" + disk + "' && exec '" +
                                              VODAZADA_MONITOR_EXE + "' --record='" + on_disk + "' --snapshot='" +
                                              live + "' --settle=15 --timeout=15 2>&1"});
    spawn("demo", demo_command(VODAZADA_DEMO_EXE, dir, domain_id, 60));
    const std::string seen_from_here = "/proc/" + std::to_string(monitor.pid()) + "/root" + disk;
    ASSERT_TRUE(wait_until([&] { return access((seen_from_here + "/demo.db").c_str(), F_OK) == 0; },
                           std::chrono::seconds(10)));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    int filler = open((seen_from_here + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(filler, 0) << strerror(errno);
    const std::string block(4096, 'x');
    while (write(filler, block.data(), block.size()) > 0) {
    }
    close(filler);

    const int status = monitor.wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 2);
    const json document = json::parse(test_support::read_file(live), nullptr, false);
    const json recording = document.is_object() ? document.value("recording", json()) : json();
    ASSERT_TRUE(recording.is_object()) << "the live snapshot has a recording object";
    EXPECT_EQ(recording.value("cannot_store", ""), "database or disk is full") << recording;
    EXPECT_EQ(recording.value("incomplete", true), false) << recording;
    const std::string log = test_support::read_file(dir.path() + "/recorder.out");
    using test_support::lines_holding;
    EXPECT_EQ(lines_holding(log, "Cannot store samples in " + on_disk + ": database or disk is full"), 1u) << log;
    EXPECT_EQ(lines_holding(log, "The recording ends without them"), 1u) << log;
}

// Ctrl-C or SIGTERM while a headless run waits for discovery: it writes the snapshot of what it
// knows and ends through its teardown, long before its timeout, with its recording whole.
TEST_F(ReplayRunTest, AStopSignalWritesTheSnapshotAndEndsTheRecordingCleanly) {
    for (int signal_number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal_number));
        std::remove(recording.c_str());
        const int timeout_sec = 120;
        Process &monitor = start_recording(timeout_sec);
        if (signal_number == SIGINT) spawn("demo", demo_command(VODAZADA_DEMO_EXE, dir, domain_id, 60));
        std::this_thread::sleep_for(std::chrono::seconds(signal_number == SIGINT ? 8 : 2));
        const auto signalled = std::chrono::steady_clock::now();
        monitor.signal(signal_number);
        const int status = monitor.wait();
        const auto ended_after = std::chrono::steady_clock::now() - signalled;
        EXPECT_LT(ended_after, std::chrono::seconds(timeout_sec / 2)) << "the signal ended the wait";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by its teardown, not by the signal";
        const json live_document = json::parse(test_support::read_file(live), nullptr, false);
        ASSERT_FALSE(live_document.is_discarded()) << "a whole snapshot";
        if (signal_number == SIGTERM) continue;
        EXPECT_EQ(WEXITSTATUS(status), 1) << "the demo's clashes";
        auto [replayed_status, replayed] = replay("");
        EXPECT_EQ(replayed_status, 1);
        EXPECT_EQ(timeless(replayed), timeless(live_document)) << "every sample taken was recorded";
    }
}

}  // namespace
