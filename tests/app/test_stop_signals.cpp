// The real executable stopped by SIGINT or SIGTERM at any moment, in every mode: it ends by its
// own teardown with its usual exit status, writes what it knows, removes the files it made for
// itself and never leaves a recording file that holds no recording. The DDS side is the
// in-process transport: no network.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "../recording/participants_recording.h"
#include "monitor_yaml.h"
#include "recording_file.h"
#include "test_support.h"

using test_support::TempDir;

namespace {

const std::chrono::seconds GIVE_UP{60};

struct Ended {
    bool exited;      // false: killed by a signal, or given up on
    int status;       // the exit status, or the signal
    std::string out;  // standard output
    std::string err;  // standard error
};

// One run of the monitor in dir, with the in-process transport and its temporary folder in dir.
class MonitorRun {
public:
    // signal_at_start: a stop signal is already pending (blocked) when the program starts, so that
    // it is delivered as soon as the program unblocks it.
    MonitorRun(const TempDir &dir, const std::vector<std::string> &options, int signal_at_start = 0)
        : dir_(dir) {
        std::vector<std::string> args{VODAZADA_MONITOR_EXE};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<std::string> env{
            "MONITOR_CONFIG=" + dir.write("monitor.yaml", monitor_yaml::valid("info")),
            "MONITOR_VODAZADA_CONFIG=" + dir.write("dds.yaml", "DDS:\n  transport: none\n"
                                                                "MONITORING:\n  subscription: true\n"),
            "TMPDIR=" + dir.path()};
        for (char **variable = environ; *variable != nullptr; ++variable)
            if (!set_here(env, *variable)) env.push_back(*variable);
        std::vector<char *> argv = pointers(args), envp = pointers(env);
        std::string out = dir.path() + "/out", err = dir.path() + "/err";
        pid_ = fork();
        if (pid_ != 0) return;
        dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
        if (signal_at_start != 0) {
            sigset_t pending;
            sigemptyset(&pending);
            sigaddset(&pending, signal_at_start);
            sigprocmask(SIG_BLOCK, &pending, nullptr);
            raise(signal_at_start);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }

    void signal(int number) { kill(pid_, number); }

    // Waits for the end; a run still going after GIVE_UP is killed and reported as not exited.
    Ended wait() {
        int status = 0;
        auto deadline = std::chrono::steady_clock::now() + GIVE_UP;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                return {false, -1, read("out"), read("err") + "\n(still running after a minute: killed)"};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        bool exited = WIFEXITED(status);
        return {exited, exited ? WEXITSTATUS(status) : WTERMSIG(status), read("out"), read("err")};
    }

private:
    // Whether env sets the variable of the NAME=VALUE text.
    static bool set_here(const std::vector<std::string> &env, const std::string &variable) {
        std::string name = variable.substr(0, variable.find('=') + 1);
        for (const std::string &own : env)
            if (own.rfind(name, 0) == 0) return true;
        return false;
    }
    static std::vector<char *> pointers(std::vector<std::string> &texts) {
        std::vector<char *> result;
        for (std::string &text : texts) result.push_back(text.data());
        result.push_back(nullptr);
        return result;
    }
    std::string read(const char *name) const { return test_support::read_file(dir_.path() + "/" + name); }

    const TempDir &dir_;
    pid_t pid_;
};

// The files in dir whose names start with prefix.
std::vector<std::string> files_starting_with(const std::string &dir, const std::string &prefix) {
    std::vector<std::string> found;
    DIR *listing = opendir(dir.c_str());
    while (dirent *entry = listing != nullptr ? readdir(listing) : nullptr)
        if (std::string(entry->d_name).rfind(prefix, 0) == 0) found.push_back(entry->d_name);
    if (listing != nullptr) closedir(listing);
    return found;
}

// A recording of ten participants joining 100 ms apart (the first at 0.1 s).
std::string participants_recording(const TempDir &dir) {
    std::vector<recording_test::ParticipantEvent> events;
    for (unsigned char i = 1; i <= 10; ++i) events.push_back({i * 100000000LL, i, true});
    std::string path = dir.path() + "/recorded.db";
    recording_test::write_participants_recording(path, events);
    return path;
}

bool replayable(const std::string &path) {
    std::string error;
    return RecordingFile::open(path, &error) != nullptr;
}

struct Mode {
    const char *name;
    bool window;
    bool replay;
};

void PrintTo(const Mode &mode, std::ostream *out) { *out << mode.name; }

class PendingStopSignal : public ::testing::TestWithParam<Mode> {};

// A signal that came before the monitor could handle it (here: pending from the start) ends the
// run as soon as it starts: headless with the snapshot of what is known, the window closed at
// once; every run with status 0, a whole recording and no replay configuration left behind.
TEST_P(PendingStopSignal, EndsTheRunCleanlyAtOnce) {
    const Mode mode = GetParam();
    if (mode.window && getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (the test command runs under Xvfb)";
    TempDir dir;
    std::vector<std::string> options;
    if (!mode.window) options = {"--snapshot=" + dir.path() + "/snapshot.json", "--settle=50", "--timeout=50"};
    if (mode.replay) options.insert(options.end(), {"--replay=" + participants_recording(dir), "--speed=0.001"});
    else options.push_back("--record=" + dir.path() + "/night.db");
    Ended ended = MonitorRun(dir, options, SIGTERM).wait();

    ASSERT_TRUE(ended.exited) << "signal " << ended.status << "\n" << ended.err;
    EXPECT_EQ(ended.status, 0) << ended.err;
    if (!mode.window) {
        EXPECT_EQ(test_support::read_file(dir.path() + "/snapshot.json").rfind("{", 0), 0u);
        EXPECT_NE(ended.err.find("Stopped by a signal"), std::string::npos) << ended.err;
    }
    if (!mode.replay) {
        EXPECT_TRUE(replayable(dir.path() + "/night.db"));
    }
    EXPECT_EQ(files_starting_with(dir.path(), "vodazada_replay_"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Modes, PendingStopSignal,
                         ::testing::Values(Mode{"snapshot", false, false}, Mode{"replay", false, true},
                                           Mode{"window", true, false}),
                         [](const ::testing::TestParamInfo<Mode> &info) { return std::string(info.param.name); });

class StopSignal : public ::testing::TestWithParam<int> {};

// A headless replay stopped half-way writes the picture as far as it got (the first participant:
// the next is due 100 s later at this speed), says so, and removes the DDS library's
// configuration it wrote for the replay.
TEST_P(StopSignal, AHeadlessReplayWritesWhatWasReplayedAndEndsCleanly) {
    TempDir dir;
    MonitorRun run(dir, {"--snapshot=-", "--replay=" + participants_recording(dir), "--speed=0.001"});
    std::this_thread::sleep_for(std::chrono::seconds(1));
    run.signal(GetParam());
    Ended ended = run.wait();

    ASSERT_TRUE(ended.exited) << "signal " << ended.status << "\n" << ended.err;
    EXPECT_EQ(ended.status, 0) << ended.err;
    EXPECT_NE(ended.err.find("Stopped by a signal during the replay"), std::string::npos) << ended.err;
    EXPECT_NE(ended.out.find("\"alive\": true"), std::string::npos) << ended.out;
    EXPECT_EQ(ended.out.find("\"alive\": true"), ended.out.rfind("\"alive\": true")) << "one participant only";
    EXPECT_EQ(files_starting_with(dir.path(), "vodazada_replay_"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

// A stop signal in the first milliseconds, while the recording is being made: the run ends by
// its teardown, and the file, when there is one, is a recording that replays. (A signal before
// the program's first line, while the system still loads it, ends it before any file exists.)
TEST(EarlyStopSignal, NeverLeavesARecordingFileThatHoldsNoRecording) {
    for (int delay_ms : {0, 1, 2, 3, 5, 8, 12, 20, 30, 50, 80, 120}) {
        TempDir dir;
        const std::string recording = dir.path() + "/night.db";
        MonitorRun run(dir, {"--snapshot=/dev/null", "--settle=50", "--timeout=50", "--record=" + recording});
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        run.signal(SIGTERM);
        Ended ended = run.wait();
        bool exists = access(recording.c_str(), F_OK) == 0;
        if (!ended.exited) {
            EXPECT_FALSE(exists) << "killed after " << delay_ms << " ms, yet a recording file exists";
        } else {
            EXPECT_EQ(ended.status, 0) << "after " << delay_ms << " ms\n" << ended.err;
        }
        if (exists) {
            EXPECT_TRUE(replayable(recording)) << "after " << delay_ms << " ms";
        }
    }
}

}  // namespace
