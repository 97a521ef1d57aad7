// The monitor's configuration file: the all-or-nothing key check, its messages, and the
// record it leaves in ORRERY_CONFIG.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "monitor_yaml.h"
#include "orrery_config.h"
#include "test_support.h"

using namespace test_support;
using namespace monitor_yaml;

namespace {

// One row of the parameterised test: the file's text, whether orrery_config_init accepts it, and
// the log texts expected, in order.
struct ConfigCase {
    const char *name;
    std::string yaml;
    bool accepted;
    std::vector<std::string> messages;
};

// gtest uses this overload to print a failing parameter by its name instead of its raw bytes.
void PrintTo(const ConfigCase &c, std::ostream *out) { *out << c.name; }

// text without its first line that starts with prefix.
std::string without_line(std::string text, const std::string &prefix) {
    // Erases from the prefix through its line end, newline included: with "  domain_id:" this
    // drops "  domain_id: 7\n" from the MONITORING section.
    size_t at = text.find(prefix);
    return text.erase(at, text.find('\n', at) - at + 1);
}

std::string upper_case_file_type(std::string logging) {
    // 10 is the length of "type: file"; the rest of the section stays as file_logging wrote it.
    return logging.replace(logging.find("type: file"), 10, "type: FILE");
}

std::vector<ConfigCase> config_cases() {
    const std::string monitoring = monitoring_section();
    const std::string capture = data_capture_section();
    // Every rejected LOGGING section ends with this line; a bad level first gets a line of its own
    // naming the value, then this one.
    const std::string generic = "Config Invalid configuration. [/LOGGING] cannot be represented by logger";
    const std::string no_domain = without_line(monitoring, "  domain_id:");
    // Only the DataReaderDescription type_name line matches this prefix; the statistics type's
    // line reads DDSMonitoring::SimpleDataReaderEntityStatistics and stays.
    const std::string no_reader_type =
        without_line(monitoring, "    type_name: DDSMonitoring::DataReaderDescription");
    // A key missing or unreadable in MONITORING or DATA_CAPTURE gives one "Cannot get" line with
    // its path, and a nanosec of -1 counts as unreadable. The type and level are matched without
    // regard to case ("FILE", "Console", "ERROR"). File keys under a console type are not checked,
    // even when max_size is not a number.
    return {
        {"console at info", valid(), true, {}},
        {"missing data capture", file(monitoring, "", console_logging()), false,
         {"Config Cannot get /DATA_CAPTURE/time_based_filter/minimum_separation/sec"}},
        {"nanosec of -1", file(monitoring, data_capture_section("0", "-1"), console_logging()), false,
         {"Config Cannot get /DATA_CAPTURE/time_based_filter/minimum_separation/nanosec"}},
        {"sec not a number", file(monitoring, data_capture_section("soon"), console_logging()), false,
         {"Config Cannot get /DATA_CAPTURE/time_based_filter/minimum_separation/sec"}},
        {"missing domain id", file(no_domain, capture, console_logging()), false,
         {"Config Cannot get /MONITORING/domain_id"}},
        {"missing reader description type name", file(no_reader_type, capture, console_logging()),
         false, {"Config Cannot get /MONITORING/DataReaderDescription/type_name"}},
        {"level Warning", valid("Warning"), false,
         {"Config Invalid configuration. [/LOGGING/level: Warning] cannot be represented by logger level",
          generic}},
        {"level missing", file(monitoring, capture, "LOGGING:\n  type: console\n"), false, {generic}},
        {"type is a mapping", file(monitoring, capture, "LOGGING:\n  type: {a: 1}\n  level: info\n"),
         false, {generic}},
        {"FILE without max_rotation", file(monitoring, capture, upper_case_file_type(without_line(file_logging("/tmp/m.log"), "    max_rotation"))),
         false, {generic}},
        {"file with a negative max_size",
         file(monitoring, capture, file_logging("/tmp/m.log", "info", "-5")), false, {generic}},
        {"Console without file keys", file(monitoring, capture, "LOGGING:\n  type: Console\n  level: ERROR\n"),
         true, {}},
        {"console with broken file keys",
         file(monitoring, capture, "LOGGING:\n  type: console\n  level: info\n  file:\n    max_size: lots\n"),
         true, {}},
        {"unreadable YAML", "MONITORING: [unclosed\n", false, {"Config Cannot read monitor.yaml"}},
    };
}

class ConfigFile : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigFile, IsAcceptedOrRejectedWithItsMessages) {
    const ConfigCase &c = GetParam();
    TempDir dir;
    // The loader reads the file named by MONITOR_CONFIG, here pointed at the temporary copy for
    // the length of one case.
    ScopedEnv env("MONITOR_CONFIG", dir.write("monitor.yaml", c.yaml));
    bool accepted = false;
    // The loader's messages are taken from what it prints to standard output.
    std::string output = capture_stdout([&] { accepted = orrery_config_init(); });

    EXPECT_EQ(accepted, c.accepted);
    // The global record is set exactly when init succeeds: a rejected file leaves ORRERY_CONFIG
    // null.
    EXPECT_EQ(ORRERY_CONFIG.load() != nullptr, c.accepted);
    std::vector<std::string> texts = log_texts(output);
    if (!c.messages.empty() && c.messages[0] == "Config Cannot read monitor.yaml") {
        // The YAML reader explains the parse error first; the monitor's line comes last.
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.back(), c.messages[0]);
    } else {
        // Every other case compares the whole list, so a line added or lost fails the case.
        EXPECT_EQ(texts, c.messages);
    }
    // Shutdown after each case, so the next init loads afresh instead of keeping this record, as
    // SecondCallKeepsTheLoadedRecordWithoutReopening shows it would.
    orrery_config_shutdown();
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigFile, ::testing::ValuesIn(config_cases()),
                         [](const auto &info) { return test_support::test_name_of(info.param.name); });

TEST(ConfigRecord, HoldsEveryKeyOfAValidFile) {
    TempDir dir;
    // Values at the edges: max_size beyond 32 bits (5000000000), max_lifespan of -1, and level
    // Fatal.
    std::string yaml = file(monitoring_section(), data_capture_section("2", "500"),
                            file_logging("/var/log/m.log", "Fatal", "5000000000", "4", "-1"));
    ScopedEnv env("MONITOR_CONFIG", dir.write("monitor.yaml", yaml));
    ASSERT_TRUE(orrery_config_init());

    orrery_config *config = ORRERY_CONFIG.load();
    EXPECT_EQ(config->domain_id, 7);
    EXPECT_STREQ(config->participant_description.topic_name,
                 "vodazada/monitoring/DomainParticipantDescription");
    EXPECT_STREQ(config->datareader_statistics.type_name,
                 "DDSMonitoring::SimpleDataReaderEntityStatistics");
    EXPECT_EQ(config->capture_minimum_separation_sec, 2);
    EXPECT_EQ(config->capture_minimum_separation_nanosec, 500u);
    EXPECT_EQ(config->logging.type, LOG_CORE_TYPE_FILE);
    // Fatal is held as 6, not 5; LevelNamesIgnoreCase shows the same gap after ERROR's 4.
    EXPECT_EQ(config->logging.level, 6);
    EXPECT_STREQ(config->logging.path, "/var/log/m.log");
    EXPECT_EQ(config->logging.max_size, 5000000000u);
    EXPECT_EQ(config->logging.max_rotation, 4u);
    EXPECT_EQ(config->logging.max_lifespan, -1);
    orrery_config_shutdown();
    // Shutdown puts the global pointer back to null.
    EXPECT_EQ(ORRERY_CONFIG.load(), nullptr);
}

// The optional retention: absent is ten minutes, 0 keeps records for ever, anything but a whole
// number of seconds, 0 or more, is refused naming the key.
TEST(ConfigRecord, RetentionSecondsIsOptionalAndNeverNegative) {
    struct RetentionCase {
        const char *line;
        bool accepted;
        int32_t seconds;
        const char *message;
    };
    // The empty line checks the default of 600 seconds. -5 is read and then refused as negative,
    // while 1.5, text or a mapping cannot be read as a whole number at all, so their message only
    // names the key.
    const RetentionCase cases[] = {
        {"", true, 600, nullptr},
        {"  retention_seconds: 0\n", true, 0, nullptr},
        {"  retention_seconds: 60\n", true, 60, nullptr},
        {"  retention_seconds: -5\n", false, 0,
         "Config Invalid configuration. [/MONITORING/retention_seconds: -5] cannot be a negative number of seconds"},
        {"  retention_seconds: 1.5\n", false, 0, "Config Cannot get /MONITORING/retention_seconds"},
        {"  retention_seconds: soon\n", false, 0, "Config Cannot get /MONITORING/retention_seconds"},
        {"  retention_seconds: {a: 1}\n", false, 0, "Config Cannot get /MONITORING/retention_seconds"},
    };
    for (const RetentionCase &c : cases) {
        TempDir dir;
        // The line is appended after the six topic blocks; its two-space indent keeps it inside
        // MONITORING.
        std::string yaml = file(monitoring_section() + c.line, data_capture_section(), console_logging());
        ScopedEnv env("MONITOR_CONFIG", dir.write("monitor.yaml", yaml));
        bool accepted = false;
        std::string output = capture_stdout([&] { accepted = orrery_config_init(); });
        ASSERT_EQ(accepted, c.accepted) << c.line;
        if (accepted)
            EXPECT_EQ(ORRERY_CONFIG.load()->retention_seconds, c.seconds) << c.line;
        else
            EXPECT_EQ(log_texts(output), std::vector<std::string>{c.message}) << c.line;
        // Shutdown inside the loop, so each case's init starts with nothing loaded.
        orrery_config_shutdown();
    }
}

TEST(ConfigRecord, LevelNamesIgnoreCase) {
    const std::pair<const char *, int32_t> levels[] = {
        {"VERBOSE", 0}, {"debug", 1}, {"Info", 2}, {"warn", 3}, {"ERROR", 4}, {"Fatal", 6}};
    for (const auto &[name, level] : levels) {
        TempDir dir;
        ScopedEnv env("MONITOR_CONFIG", dir.write("monitor.yaml", valid(name)));
        ASSERT_TRUE(orrery_config_init()) << name;
        EXPECT_EQ(ORRERY_CONFIG.load()->logging.level, level) << name;
        EXPECT_EQ(ORRERY_CONFIG.load()->logging.type, LOG_CORE_TYPE_CONSOLE);
        orrery_config_shutdown();
    }
}

TEST(ConfigInit, SecondCallKeepsTheLoadedRecordWithoutReopening) {
    TempDir dir;
    std::string path = dir.write("monitor.yaml", valid());
    ScopedEnv env("MONITOR_CONFIG", path);
    ASSERT_TRUE(orrery_config_init());
    orrery_config *first = ORRERY_CONFIG.load();
    // The file is gone before the second call, so success with the same pointer shows the loaded
    // record was kept and nothing was read again.
    unlink(path.c_str());
    EXPECT_TRUE(orrery_config_init());
    EXPECT_EQ(ORRERY_CONFIG.load(), first);
    orrery_config_shutdown();
}

TEST(ConfigInit, ShutdownWithNothingLoadedDoesNothing) {
    // Two calls with nothing loaded: neither may fail or leave a pointer behind.
    orrery_config_shutdown();
    orrery_config_shutdown();
    EXPECT_EQ(ORRERY_CONFIG.load(), nullptr);
}

// Without MONITOR_CONFIG the file is "monitor.yaml" in the working directory, and when that is
// missing the fixed path under /etc, which does not exist on a test machine.
TEST(ConfigInit, FindsTheFileInTheWorkingDirectoryThenUnderEtc) {
    // MONITOR_CONFIG is cleared, so the search falls back to the working directory and then the
    // path under /etc.
    ScopedEnv env("MONITOR_CONFIG");
    TempDir dir;
    char previous[4096];
    // The working directory is saved so that the process can return to it at the end.
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);

    // The temporary directory is empty, so both places fail and the last log line is the monitor's
    // own.
    std::string output = capture_stdout([] { EXPECT_FALSE(orrery_config_init()); });
    EXPECT_EQ(log_texts(output).back(), "Config Cannot read monitor.yaml");
    EXPECT_NE(output.find("/etc/dizirare/dds-tools/monitor/monitor.yaml"), std::string::npos)
        << "the YAML reader names the file it could not open: " << output;

    // With monitor.yaml now in the working directory, the same search finds it first.
    dir.write("monitor.yaml", valid());
    EXPECT_TRUE(orrery_config_init());
    orrery_config_shutdown();
    ASSERT_EQ(chdir(previous), 0);
}

}  // namespace
