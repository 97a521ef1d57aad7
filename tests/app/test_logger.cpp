// The monitor's logger: its creation from /LOGGING, the fallback to warn, the messages of its
// own configuration reading, and the level rule every writer follows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor_yaml.h"
#include "orrery_config.h"
#include "orrery_log.h"
#include "orrery_logger.h"
#include "test_support.h"

using namespace test_support;
using namespace monitor_yaml;

namespace {

// The closing message of every rejected /LOGGING section, printed after the specific one. For a
// file limit of the wrong representation it is the only message.
const std::string GENERIC = "Invalid configuration. [/LOGGING] cannot be represented by logger";

// One parameterised case: the YAML text of a monitor file, whether config_logger accepts it, and
// the log texts it must print, in order.
struct LoggingCase {
    const char *name;
    std::string logging;
    bool accepted;
    // Empty for each accepted case in the table, since an accepted section prints nothing.
    std::vector<std::string> messages;
};

// Lets gtest show a failing parameter by its case name instead of dumping its bytes.
void PrintTo(const LoggingCase &c, std::ostream *out) { *out << c.name; }

// Upper- and mixed-case spellings such as ERROR and File are read, but Warning is no level name. A
// stdout section never looks at its file keys. A max_size of 5000000000 is accepted, while the
// same number as the fifth file_logging argument, the lifespan, is refused with only the generic
// message.
std::vector<LoggingCase> logging_cases() {
    return {
        {"console at error", "LOGGING:\n  type: stdout\n  level: ERROR\n", true, {}},
        {"stdout ignores malformed file keys",
         "LOGGING:\n  type: stdout\n  level: info\n  file:\n    path: {x: 1}\n    max_size: -3\n", true, {}},
        {"type undefined", "LOGGING:\n  level: info\n", false,
         {"Invalid configuration. [/LOGGING/type] is undefined.", GENERIC}},
        {"type not a string", "LOGGING:\n  type: [file]\n  level: info\n", false,
         {"Invalid configuration. [/LOGGING/type] cannot be represented by string in yaml", GENERIC}},
        {"level Warning", "LOGGING:\n  type: console\n  level: Warning\n", false,
         {"Invalid configuration. [/LOGGING/level: Warning] cannot be represented by logger level",
          GENERIC}},
        {"file path undefined", "LOGGING:\n  type: File\n  level: info\n", false,
         {"Invalid configuration. [/LOGGING/file/path] is undefined.", GENERIC}},
        {"file limit of the wrong representation",
         file_logging("/tmp/m.log", "info", "1024", "3", "5000000000"), false, {GENERIC}},
        {"file max_size of 5000000000", file_logging("/tmp/m.log", "info", "5000000000"), true, {}},
    };
}

class LoggingSection : public ::testing::TestWithParam<LoggingCase> {};

TEST_P(LoggingSection, IsReadWithItsMessages) {
    const LoggingCase &c = GetParam();
    TempDir dir;
    config_doc *doc = config_doc_create(dir.write("monitor.yaml", c.logging).c_str());
    ASSERT_NE(doc, nullptr);
    log_core_config logging;
    // The config starts from the stdout defaults, so each case checks only what config_logger
    // returns and prints.
    log_core_default_config_stdout(&logging);
    bool accepted = false;
    // config_logger reports on standard output, so the call runs inside capture_stdout. The
    // captured text is compared as the list log_texts makes of it.
    std::string output = capture_stdout([&] { accepted = config_logger(doc, &logging); });
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(log_texts(output), c.messages);
    config_doc_destroy(doc);
}

// Each instance is named after its case through test_name_of.
INSTANTIATE_TEST_SUITE_P(Cases, LoggingSection, ::testing::ValuesIn(logging_cases()),
                         [](const auto &info) { return test_support::test_name_of(info.param.name); });

// debug is read as level 1. The max_size of 5000000000 is kept whole, so the field holds values
// past 32 bits.
TEST(LoggerConfig, FileModeTakesThePathAndTheLimits) {
    TempDir dir;
    config_doc *doc = config_doc_create(
        dir.write("m.yaml", file_logging("/var/log/m.log", "debug", "5000000000", "7", "60")).c_str());
    log_core_config logging;
    log_core_default_config_stdout(&logging);
    ASSERT_TRUE(config_logger(doc, &logging));
    EXPECT_EQ(logging.type, LOG_CORE_TYPE_FILE);
    EXPECT_EQ(logging.level, 1);
    EXPECT_STREQ(logging.path, "/var/log/m.log");
    EXPECT_EQ(logging.max_size, 5000000000u);
    EXPECT_EQ(logging.max_rotation, 7u);
    EXPECT_EQ(logging.max_lifespan, 60);
    config_doc_destroy(doc);
}

// "/" plus 1099 'p' makes 1100 characters. config_logger keeps the first 1023 and still accepts
// the section, leaving a terminated string.
TEST(LoggerConfig, APathOf1100CharactersIsCutTo1023) {
    TempDir dir;
    std::string long_path = "/" + std::string(1099, 'p');
    config_doc *doc = config_doc_create(dir.write("m.yaml", file_logging(long_path)).c_str());
    log_core_config logging;
    log_core_default_config_stdout(&logging);
    ASSERT_TRUE(config_logger(doc, &logging));
    EXPECT_EQ(std::string(logging.path), long_path.substr(0, 1023));
    config_doc_destroy(doc);
}

// With no configuration loaded, the logger gets level 3, warn. Init can be repeated: a second call
// succeeds and keeps the same logger.
TEST(LoggerInit, WithoutConfigurationTheLevelIsWarn) {
    ASSERT_EQ(ORRERY_CONFIG.load(), nullptr);
    ASSERT_TRUE(orrery_logger_init());
    log_core *logger = ORRERY_LOG.load();
    ASSERT_NE(logger, nullptr);
    EXPECT_EQ(logger->level, 3);

    EXPECT_TRUE(orrery_logger_init());
    EXPECT_EQ(ORRERY_LOG.load(), logger) << "a second init creates nothing";
    orrery_logger_shutdown();
    EXPECT_EQ(ORRERY_LOG.load(), nullptr);
    // A second shutdown, with no logger left, is exercised on purpose.
    orrery_logger_shutdown();
}

TEST(LoggerInit, AnUnusableSectionFallsBackToWarnAndStillCreatesTheLogger) {
    TempDir dir;
    ScopedEnv env("MONITOR_CONFIG",
                  dir.write("monitor.yaml", file(monitoring_section(), data_capture_section(),
                                                 "LOGGING:\n  type: console\n  level: loud\n")));
    // The configuration check rejects such a file; load the document the way it would be
    // loaded to show what the logger does on its own.
    capture_stdout([] { EXPECT_FALSE(orrery_config_init()); });
    // orrery_config_init refused the file, so the global config is built by hand: a zeroed
    // orrery_config whose only set field is the document that orrery_logger_init reads.
    ORRERY_CONFIG.store(static_cast<orrery_config *>(calloc(1, sizeof(orrery_config))));
    ORRERY_CONFIG.load()->doc = config_doc_create(getenv("MONITOR_CONFIG"));

    std::string output = capture_stdout([] { EXPECT_TRUE(orrery_logger_init()); });
    EXPECT_EQ(log_texts(output),
              (std::vector<std::string>{
                  "Invalid configuration. [/LOGGING/level: loud] cannot be represented by logger level",
                  GENERIC}));
    // The section's level is refused, yet the logger is still created, at warn.
    EXPECT_EQ(ORRERY_LOG.load()->level, 3);
    // The logger is shut down before the configuration, the same order the other tests keep.
    orrery_logger_shutdown();
    orrery_config_shutdown();
}

TEST(LoggerInit, ErrorLevelWritesErrorsAndFatalButNotWarnings) {
    TempDir dir;
    ScopedEnv env("MONITOR_CONFIG", dir.write("monitor.yaml", valid("ERROR")));
    ASSERT_TRUE(orrery_config_init());
    ASSERT_TRUE(orrery_logger_init());
    // ERROR is read as level 4, so a warning (below it) is dropped while error and fatal pass.
    EXPECT_EQ(ORRERY_LOG.load()->level, 4);

    std::string output = capture_stdout([] {
        ORRERY_LOG_WRITE(ORRERY_LOG.load(), ORRERY_LOG_WARN, "Main warning %d", 3);
        ORRERY_LOG_WRITE(ORRERY_LOG.load(), ORRERY_LOG_ERROR, "Main error %d", 4);
        ORRERY_LOG_WRITE(ORRERY_LOG.load(), ORRERY_LOG_FATAL, "Main fatal %d", 6);
    });
    EXPECT_EQ(log_texts(output), (std::vector<std::string>{"Main error 4", "Main fatal 6"}));
    // The raw line has " ORRERY " before the message text, which the log_texts comparison above
    // does not show.
    EXPECT_NE(output.find(" ORRERY Main error 4"), std::string::npos) << output;
    orrery_logger_shutdown();
    orrery_config_shutdown();
}

TEST(LoggerInit, FileModeWritesToTheConfiguredFile) {
    TempDir dir;
    std::string log_path = dir.path() + "/monitor.log";
    ScopedEnv env("MONITOR_CONFIG",
                  dir.write("monitor.yaml", file(monitoring_section(), data_capture_section(),
                                                 file_logging(log_path, "info"))));
    ASSERT_TRUE(orrery_config_init());
    ASSERT_TRUE(orrery_logger_init());
    ORRERY_LOG_WRITE(ORRERY_LOG.load(), ORRERY_LOG_INFO, "Monitor hello %s", "file");
    // The logger is shut down before the file is read, so the read comes after the last write.
    orrery_logger_shutdown();
    orrery_config_shutdown();
    EXPECT_EQ(log_texts(read_file(log_path)), (std::vector<std::string>{"Monitor hello file"}));
}

// The configuration is accepted, but the log file's folder does not exist, so the file logger
// cannot be created. Init then returns false, writes this message on standard error and leaves
// ORRERY_LOG null.
TEST(LoggerInit, ALoggerTheLibraryRefusesIsReportedOnStandardError) {
    TempDir dir;
    ScopedEnv env("MONITOR_CONFIG",
                  dir.write("monitor.yaml",
                            file(monitoring_section(), data_capture_section(),
                                 file_logging(dir.path() + "/no/such/folder/m.log"))));
    ASSERT_TRUE(orrery_config_init());
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(orrery_logger_init());
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("Failed to create norvadds logger\n"), std::string::npos) << errors;
    EXPECT_EQ(ORRERY_LOG.load(), nullptr);
    orrery_config_shutdown();
}

}  // namespace
