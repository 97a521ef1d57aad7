/*
 * Tests the log_core C logger. The areas covered are the default console configuration, the line
 * format, filtering by level, how control characters and invalid UTF-8 are rewritten, whole lines
 * under concurrent writers, the global instance, and file output with size-based rotation and
 * age-based removal. Console output is captured with capture_stdout. File output is read back with
 * read_file. In both cases each line's time stamp is checked and stripped, leaving the message
 * text that is compared. The rotation tests depend on every line having the same length, so a byte
 * limit maps to a known number of lines per file.
 */
#include <gtest/gtest.h>
#include <norvadds/log_core.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <utime.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

using test_support::capture_stdout;
using test_support::lines_of;
using test_support::read_file;

namespace {

// Read during static initialisation of this program, before main.
const log_core *const GLOBAL_SEEN_BEFORE_MAIN = LOG_CORE_GLOBAL_INSTANCE;
// Read while static initialisers run, so this records the global's level before main starts.
const int32_t GLOBAL_LEVEL_BEFORE_MAIN = LOG_CORE_GLOBAL_INSTANCE->level;

// sizeof counts the terminating NUL, hence the -1, giving 23 characters.
constexpr size_t STAMP_LENGTH = sizeof("YYYY-MM-DD HH:MM:SS.mmm") - 1;

bool starts_with_stamp(const std::string &line) {
    // Includes the trailing space, 24 characters. A '0' position accepts any digit and every other
    // position must match exactly.
    const std::string shape = "0000-00-00 00:00:00.000 ";  // 0: any digit
    if (line.size() < shape.size()) return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        bool digit = isdigit(static_cast<unsigned char>(line[i])) != 0;
        if (shape[i] == '0' ? !digit : line[i] != shape[i]) return false;
    }
    return true;
}

// The line after its time stamp, which must have the expected shape.
std::string without_stamp(const std::string &line) {
    EXPECT_TRUE(starts_with_stamp(line)) << line.substr(0, 80);
    // Skips STAMP_LENGTH + 1 characters to drop the stamp and the space after it. A line no longer
    // than the stamp yields "".
    return line.size() > STAMP_LENGTH ? line.substr(STAMP_LENGTH + 1) : "";
}

// Checks that every message is one of the expected ones and that each came exactly once.
void expect_each_message_once(const std::vector<std::string> &messages,
                              const std::set<std::string> &expected) {
    // seen catches repeats and the final size check catches omissions. For example, expected {A,
    // B} with messages [A, A] fails the second insert, and the size 1 differs from 2.
    std::set<std::string> seen;
    for (const std::string &message : messages) {
        EXPECT_EQ(expected.count(message), 1u) << message.substr(0, 80);
        EXPECT_TRUE(seen.insert(message).second) << message.substr(0, 80);
    }
    EXPECT_EQ(seen.size(), expected.size());
}

std::vector<std::string> messages_of(const std::string &text) {
    std::vector<std::string> messages;
    for (const std::string &line : lines_of(text)) messages.push_back(without_stamp(line));
    return messages;
}

// Starts from the stdout defaults, so only the level differs from them.
log_core_config console_config(int32_t level) {
    log_core_config config;
    log_core_default_config_stdout(&config);
    config.level = level;
    return config;
}

log_core_config file_config(const std::string &path, uint64_t max_size, uint64_t max_rotation,
                            int32_t max_lifespan = 0) {
    log_core_config config = console_config(LOG_CORE_VERBOSE);
    config.type = LOG_CORE_TYPE_FILE;
    // Points into the caller's string, which must stay alive until log_core_create has been
    // called.
    config.path = path.c_str();
    config.max_size = max_size;
    config.max_rotation = max_rotation;
    config.max_lifespan = max_lifespan;
    return config;
}

// Read from the clock the logger reads: time() may lag it by a tick across a second's boundary.
std::string local_stamp_now() {
    struct timeval now;
    gettimeofday(&now, nullptr);
    struct tm local;
    localtime_r(&now.tv_sec, &local);
    // 32 bytes hold the 19 characters of the format plus the NUL.
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    return stamp;
}

void make_old(const std::string &path, int age_seconds) {
    struct utimbuf times;
    // Both times are set to now minus the age. The expiry test uses 7200 seconds against a
    // 3600-second lifespan.
    times.actime = times.modtime = time(nullptr) - age_seconds;
    ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

bool exists(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

TEST(LogCore, DefaultConsoleConfiguration) {
    log_core_config config;
    // A nonzero filler, so each expectation below proves that the default wrote that field.
    memset(&config, 0x5a, sizeof config);
    log_core_default_config_stdout(&config);
    EXPECT_EQ(config.type, LOG_CORE_TYPE_CONSOLE);
    EXPECT_EQ(config.level, LOG_CORE_INFO);
    EXPECT_EQ(config.flush_each_line, 1);
    EXPECT_EQ(config.name, nullptr);
    EXPECT_EQ(config.path, nullptr);
    EXPECT_EQ(config.max_size, 0u);
    EXPECT_EQ(config.max_lifespan, 0);
    EXPECT_EQ(config.max_rotation, 0u);
}

TEST(LogCore, LineHasTimeLevelNameLocationAndText) {
    log_core_config config = console_config(LOG_CORE_VERBOSE);
    config.name = "from-config";
    // The name passed here takes precedence over config.name.
    log_core *logger = log_core_create(&config, "monitor");
    ASSERT_NE(logger, nullptr);
    std::string output = capture_stdout([&] {
        log_core_write(logger, LOG_CORE_INFO, 0, 0, 0, "hello %d %s", 42, "world");
        log_core_write(logger, LOG_CORE_ERROR, "reader.cpp", 17, "poll", "failed");
        log_core_write(logger, LOG_CORE_WARN, "reader.cpp", 18, nullptr, "no function");
        // A null file omits the location and a null function leaves just file:line. Level 5, which
        // has no name, prints as LEVEL5.
        log_core_write(logger, 5, 0, 0, 0, "between");
    });
    log_core_destroy(logger);

    EXPECT_EQ(output.back(), '\n');
    std::vector<std::string> expected = {
        "INFO monitor hello 42 world", "ERROR monitor reader.cpp:17 poll failed",
        "WARN monitor reader.cpp:18 no function", "LEVEL5 monitor between"};
    EXPECT_EQ(messages_of(output), expected);
}

TEST(LogCore, NameComesFromConfigWhenNotGivenAndMayBeEmpty) {
    log_core_config config = console_config(LOG_CORE_VERBOSE);
    config.name = "configured";
    log_core *named = log_core_create(&config, nullptr);
    config.name = nullptr;
    // With no name in either place, the name is left out entirely, giving "INFO two".
    log_core *unnamed = log_core_create(&config, nullptr);
    std::string output = capture_stdout([&] {
        log_core_write(named, LOG_CORE_INFO, 0, 0, 0, "one");
        log_core_write(unnamed, LOG_CORE_INFO, 0, 0, 0, "two");
    });
    log_core_destroy(named);
    log_core_destroy(unnamed);
    EXPECT_EQ(messages_of(output), (std::vector<std::string>{"INFO configured one", "INFO two"}));
}

TEST(LogCore, TimeIsLocalTime) {
    test_support::ScopedEnv zone("TZ", "XYZ-5");  // five hours east of UTC
    // tzset makes this process pick up the changed TZ before any local time is computed.
    tzset();
    log_core_config config = console_config(LOG_CORE_VERBOSE);
    log_core *logger = log_core_create(&config, "clock");
    std::string before = local_stamp_now();
    std::string output =
        capture_stdout([&] { log_core_write(logger, LOG_CORE_INFO, 0, 0, 0, "x"); });
    std::string after = local_stamp_now();
    log_core_destroy(logger);

    // Only the seconds part is compared. The fields are fixed-width and zero-padded, so comparing
    // the strings orders them the same way as comparing the times.
    std::string stamp_seconds = output.substr(0, before.size());
    EXPECT_LE(before, stamp_seconds);
    EXPECT_GE(after, stamp_seconds);
}

TEST(LogCore, LevelNames) {
    const std::pair<int32_t, const char *> names[] = {
        {LOG_CORE_VERBOSE, "VERBOSE"}, {LOG_CORE_DEBUG, "DEBUG"}, {LOG_CORE_INFO, "INFO"},
        {LOG_CORE_WARN, "WARN"}, {LOG_CORE_ERROR, "ERROR"}, {LOG_CORE_FATAL, "FATAL"},
        {5, "LEVEL5"}, {7, "LEVEL7"}, {-1, "LEVEL-1"}};
    // Levels without a name print as LEVEL followed by the number, negative numbers included.
    for (const auto &[level, name] : names) EXPECT_STREQ(log_core_level_name(level), name);
}

TEST(LogCore, MessagesBelowTheLoggerLevelAreDropped) {
    log_core_config config = console_config(LOG_CORE_WARN);
    log_core *logger = log_core_create(&config, "filter");
    auto write_every_level = [&] {
        for (int32_t level : {LOG_CORE_VERBOSE, LOG_CORE_DEBUG, LOG_CORE_INFO, LOG_CORE_WARN,
                              LOG_CORE_ERROR, LOG_CORE_FATAL})
            log_core_write(logger, level, 0, 0, 0, "%s", log_core_level_name(level));
    };
    std::string at_warn = capture_stdout(write_every_level);
    // Changing level on a live logger takes effect from the next write.
    logger->level = LOG_CORE_FATAL;
    std::string at_fatal = capture_stdout(write_every_level);
    log_core_destroy(logger);

    EXPECT_EQ(
        messages_of(at_warn),
        (std::vector<std::string>{"WARN filter WARN", "ERROR filter ERROR", "FATAL filter FATAL"}));
    EXPECT_EQ(messages_of(at_fatal), (std::vector<std::string>{"FATAL filter FATAL"}));
}

TEST(LogCore, ControlCharactersCannotBreakTheLine) {
    log_core_config config = console_config(LOG_CORE_VERBOSE);
    log_core *logger = log_core_create(&config, "ctl");
    std::string output = capture_stdout([&] {
        log_core_write(logger, LOG_CORE_INFO, "a\nb.cpp", 1, "f\r",
                       "x\ny\rz\x1b[0m\tt\x7f\x01 \xc3\xa9");
    });
    log_core_destroy(logger);
    EXPECT_EQ(messages_of(output),
              (std::vector<std::string>{"INFO ctl a?b.cpp:1 f? x?y?z?[0m\tt?? \xc3\xa9"}));
}

// Each byte outside a well-formed UTF-8 sequence is written as U+FFFD (as the window shows it),
// so a log line is always valid UTF-8; valid characters pass unchanged.
TEST(LogCore, InvalidUtf8BytesAreReplaced) {
    // The three UTF-8 bytes of U+FFFD. Each rejected byte adds one copy, so a two-byte truncated
    // sequence adds two.
    const std::string R = "\xef\xbf\xbd";
    const struct {
        const char *what;
        std::string text;
        std::string written;
    } cases[] = {
        {"valid multibyte", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf",
         "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf"},
        {"truncated sequence at the end", "a\xe2\x82", "a" + R + R},
        {"truncated sequence before ASCII", "\xf0\x9f\x98z", R + R + R + "z"},
        {"overlong encoding", "\xc0\xaf/\xe0\x80\xaf", R + R + "/" + R + R + R},
        {"lone continuation byte", "x\x80y", "x" + R + "y"},
        {"surrogate", "\xed\xa0\x80", R + R + R},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", R + R + R + R},
        {"bytes that never occur", "\xfe\xff", R + R},
    };
    log_core_config config = console_config(LOG_CORE_VERBOSE);
    log_core *logger = log_core_create(&config, "utf8");
    for (const auto &c : cases) {
        // Each case is captured and checked on its own, so a failure names its case.
        std::string output =
            capture_stdout([&] { log_core_write(logger, LOG_CORE_INFO, 0, 0, 0, "%s", c.text.c_str()); });
        EXPECT_EQ(messages_of(output), (std::vector<std::string>{"INFO utf8 " + c.written})) << c.what;
    }
    log_core_destroy(logger);
}

TEST(LogCore, LongMessagesAreWrittenWhole) {
    log_core_config config = console_config(LOG_CORE_VERBOSE);
    log_core *logger = log_core_create(&config, "long");
    // The expected line must hold all 200000 characters plus the brackets, with nothing cut off.
    std::string text(200000, 'm');
    std::string output = capture_stdout(
        [&] { log_core_write(logger, LOG_CORE_INFO, 0, 0, 0, "<%s>", text.c_str()); });
    log_core_destroy(logger);
    EXPECT_EQ(messages_of(output), (std::vector<std::string>{"INFO long <" + text + ">"}));
}

TEST(LogCore, NullLoggerIsIgnored) {
    std::string output = capture_stdout([] {
        log_core_write(nullptr, LOG_CORE_FATAL, 0, 0, 0, "nothing");
        log_core_destroy(nullptr);
    });
    EXPECT_EQ(output, "");
}

TEST(LogCore, ConcurrentConsoleWritersProduceWholeLines) {
    constexpr int THREADS = 8;
    constexpr int LINES = 200;
    // Each thread's body has its own letter and length, from 1000 'a's for thread 0 to 3100 'h's
    // for thread 7. A line mixed from two threads therefore matches no expected message.
    auto body_of = [](int t) { return std::string(1000 + 300 * t, static_cast<char>('a' + t)); };
    log_core_config config = console_config(LOG_CORE_VERBOSE);
    log_core *logger = log_core_create(&config, "mt");
    std::string output = capture_stdout([&] {
        std::vector<std::thread> writers;
        for (int t = 0; t < THREADS; ++t) {
            writers.emplace_back([&, t] {
                std::string body = body_of(t);
                for (int i = 0; i < LINES; ++i)
                    log_core_write(logger, LOG_CORE_INFO, 0, 0, 0, "%d %d %s", t, i, body.c_str());
            });
        }
        for (std::thread &writer : writers) writer.join();
    });
    log_core_destroy(logger);

    std::set<std::string> expected;
    for (int t = 0; t < THREADS; ++t)
        for (int i = 0; i < LINES; ++i)
            expected.insert("INFO mt " + std::to_string(t) + " " + std::to_string(i) + " " +
                            body_of(t));
    expect_each_message_once(messages_of(output), expected);
}

TEST(LogCoreGlobal, ExistsBeforeMainAndWritesWarningsToStdout) {
    ASSERT_NE(GLOBAL_SEEN_BEFORE_MAIN, nullptr);
    EXPECT_EQ(GLOBAL_SEEN_BEFORE_MAIN, LOG_CORE_GLOBAL_INSTANCE);
    // The global logs at WARN under the name norvadds.
    EXPECT_EQ(GLOBAL_LEVEL_BEFORE_MAIN, LOG_CORE_WARN);

    std::string output = capture_stdout([] {
        log_core_write(LOG_CORE_GLOBAL_INSTANCE, LOG_CORE_INFO, 0, 0, 0, "dropped");
        log_core_write(LOG_CORE_GLOBAL_INSTANCE, LOG_CORE_WARN, 0, 0, 0, "kept");
        // Destroying the global does not stop it; the write that follows is still expected to
        // appear.
        log_core_destroy(LOG_CORE_GLOBAL_INSTANCE);
        log_core_write(LOG_CORE_GLOBAL_INSTANCE, LOG_CORE_ERROR, 0, 0, 0, "after destroy");
    });
    EXPECT_EQ(messages_of(output),
              (std::vector<std::string>{"WARN norvadds kept", "ERROR norvadds after destroy"}));
}

TEST(LogCoreFile, AppendsToTheFileAndFlushesEachLine) {
    test_support::TempDir dir;
    std::string path = dir.write("app.log", "earlier line\n");
    log_core_config config = file_config(path, 0, 0);
    log_core *logger = log_core_create(&config, "file");
    ASSERT_NE(logger, nullptr);
    std::string console = capture_stdout([&] {
        log_core_write(logger, LOG_CORE_INFO, 0, 0, 0, "first");
        log_core_write(logger, LOG_CORE_DEBUG, 0, 0, 0, "second");
    });
    // Read before destroy, so the lines must already have been flushed one by one rather than at
    // close.
    std::string before_destroy = read_file(path);
    log_core_destroy(logger);

    // A file logger writes nothing to standard output.
    EXPECT_EQ(console, "");
    std::vector<std::string> lines = lines_of(before_destroy);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "earlier line");
    EXPECT_EQ(without_stamp(lines[1]), "INFO file first");
    EXPECT_EQ(without_stamp(lines[2]), "DEBUG file second");
}

TEST(LogCoreFile, CreationFailsWithoutAUsableFile) {
    test_support::TempDir dir;
    // An empty path, a file inside a directory that does not exist, and a path that is itself a
    // directory.
    const std::string paths[] = {"", dir.path() + "/missing/app.log", dir.path()};
    for (const std::string &path : paths) {
        log_core_config config = file_config(path, 0, 0);
        EXPECT_EQ(log_core_create(&config, "bad"), nullptr) << path;
    }
    log_core_config config = file_config("", 0, 0);
    config.path = nullptr;
    EXPECT_EQ(log_core_create(&config, "bad"), nullptr);
    // A null path and a null configuration must also make creation fail.
    EXPECT_EQ(log_core_create(nullptr, "bad"), nullptr);
}

// Lines "<stamp> INFO rot line NN" all have the same length, so a file holds a known number.
class LogRotation : public ::testing::Test {
protected:
    static constexpr size_t LINE_LENGTH = STAMP_LENGTH + sizeof(" INFO rot line 00\n") - 1;
    static constexpr uint64_t THREE_LINES = 3 * LINE_LENGTH;

    void write_numbered_lines(const log_core_config &config, int first, int count) {
        log_core *logger = log_core_create(&config, "rot");
        ASSERT_NE(logger, nullptr);
        for (int i = first; i < first + count; ++i)
            log_core_write(logger, LOG_CORE_INFO, 0, 0, 0, "line %02d", i);
        log_core_destroy(logger);
    }

    std::vector<std::string> messages_in(const std::string &path) {
        std::string text = read_file(path);
        // No file may exceed the byte limit.
        EXPECT_LE(text.size(), THREE_LINES) << path;
        return messages_of(text);
    }

    std::vector<std::string> numbered(std::initializer_list<int> numbers) {
        std::vector<std::string> messages;
        for (int n : numbers) {
            char message[32];
            snprintf(message, sizeof message, "INFO rot line %02d", n);
            messages.push_back(message);
        }
        return messages;
    }

    test_support::TempDir dir_;
    // Initialised after dir_ because it is declared after it, so dir_.path() is already valid
    // here.
    std::string path_ = dir_.path() + "/rot.log";
};

TEST_F(LogRotation, KeepsMaxRotationFilesNewestFirst) {
    write_numbered_lines(file_config(path_, THREE_LINES, 2), 1, 10);
    EXPECT_EQ(messages_in(path_), numbered({10}));
    EXPECT_EQ(messages_in(path_ + ".1"), numbered({7, 8, 9}));
    EXPECT_EQ(messages_in(path_ + ".2"), numbered({4, 5, 6}));
    EXPECT_FALSE(exists(path_ + ".3"));
}

TEST_F(LogRotation, SizeCountsWhatTheFileHeldBeforeOpening) {
    write_numbered_lines(file_config(path_, THREE_LINES, 2), 1, 2);
    write_numbered_lines(file_config(path_, THREE_LINES, 2), 3, 2);
    EXPECT_EQ(messages_in(path_), numbered({4}));
    EXPECT_EQ(messages_in(path_ + ".1"), numbered({1, 2, 3}));
}

TEST_F(LogRotation, WithoutRotatedFilesTheFileIsTruncated) {
    write_numbered_lines(file_config(path_, THREE_LINES, 0), 1, 8);
    EXPECT_EQ(messages_in(path_), numbered({7, 8}));
    EXPECT_FALSE(exists(path_ + ".1"));
}

TEST_F(LogRotation, LineLongerThanTheLimitStillGetsWritten) {
    // A 10-byte limit is smaller than any line. The first line is still written to the empty file,
    // and the second line rotates it out to .1.
    log_core_config config = file_config(path_, 10, 1);
    log_core *logger = log_core_create(&config, "rot");
    log_core_write(logger, LOG_CORE_INFO, 0, 0, 0, "first");
    log_core_write(logger, LOG_CORE_INFO, 0, 0, 0, "second");
    log_core_destroy(logger);
    EXPECT_EQ(messages_of(read_file(path_)), (std::vector<std::string>{"INFO rot second"}));
    EXPECT_EQ(messages_of(read_file(path_ + ".1")), (std::vector<std::string>{"INFO rot first"}));
}

TEST_F(LogRotation, ExpiredRotatedFilesAreRemovedAtCreationAndAtRotation) {
    for (const char *suffix : {".1", ".2", ".3"})
        dir_.write("rot.log" + std::string(suffix), "old\n");
    make_old(path_ + ".2", 7200);
    make_old(path_ + ".3", 7200);

    // At creation, .2 and .3 are older than the 3600-second lifespan and are removed; the fresh .1
    // stays.
    log_core_config config = file_config(path_, THREE_LINES, 5, 3600);
    log_core *logger = log_core_create(&config, "rot");
    ASSERT_NE(logger, nullptr);
    EXPECT_TRUE(exists(path_ + ".1"));
    EXPECT_FALSE(exists(path_ + ".2"));
    EXPECT_FALSE(exists(path_ + ".3"));

    make_old(path_ + ".1", 7200);
    for (int i = 1; i <= 4; ++i) log_core_write(logger, LOG_CORE_INFO, 0, 0, 0, "line %02d", i);
    log_core_destroy(logger);
    EXPECT_EQ(messages_in(path_), numbered({4}));
    EXPECT_EQ(messages_in(path_ + ".1"), numbered({1, 2, 3}));
    EXPECT_FALSE(exists(path_ + ".2"));
}

TEST_F(LogRotation, ConcurrentWritersLoseNoLine) {
    constexpr int THREADS = 4;
    constexpr int LINES = 250;
    // 250 lines from each of 4 threads, about 1000 lines over 4096-byte files. The rotation count
    // is high enough that no file is dropped.
    log_core_config config = file_config(path_, 4096, 100000);
    log_core *logger = log_core_create(&config, "mt");
    std::vector<std::thread> writers;
    for (int t = 0; t < THREADS; ++t) {
        writers.emplace_back([logger, t] {
            for (int i = 0; i < LINES; ++i)
                log_core_write(logger, LOG_CORE_INFO, 0, 0, 0, "%d %d payload", t, i);
        });
    }
    for (std::thread &writer : writers) writer.join();
    log_core_destroy(logger);

    std::vector<std::string> messages;
    // Walks rot.log, then .1, .2 and so on, and stops at the first number with no file.
    for (int index = 0;; ++index) {
        std::string file = index == 0 ? path_ : path_ + "." + std::to_string(index);
        if (!exists(file)) break;
        std::string text = read_file(file);
        EXPECT_LE(text.size(), 4096u) << file;
        for (const std::string &message : messages_of(text)) messages.push_back(message);
    }
    std::set<std::string> expected;
    for (int t = 0; t < THREADS; ++t)
        for (int i = 0; i < LINES; ++i)
            expected.insert("INFO mt " + std::to_string(t) + " " + std::to_string(i) + " payload");
    expect_each_message_once(messages, expected);
}

}  // namespace
