// Start-up and teardown: the DDS library's configuration path exported for it, the failure
// paths of the real executable (always exit status 0), and the mbed TLS symbols it exports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "monitor_yaml.h"
#include "startup.h"
#include "test_support.h"

using namespace test_support;

namespace {

const char FALLBACK[] = "/etc/dizirare/dds-tools/monitor/monitor_vodazada.yaml";

std::string exported() {
    const char *value = getenv("VODAZADA_CONFIG");
    return value == nullptr ? "<unset>" : value;
}

// Runs fn with the working directory set to dir.
template <typename Fn>
void in_directory(const std::string &dir, Fn fn) {
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    fn();
    ASSERT_EQ(chdir(previous), 0);
}

TEST(DdsConfigExport, UnsetVariableAndNoDefaultFileGivesTheFixedPath) {
    ScopedEnv chosen("MONITOR_VODAZADA_CONFIG");
    ScopedEnv target("VODAZADA_CONFIG");
    TempDir empty;
    in_directory(empty.path(), [] { orrery_export_dds_config(); });
    EXPECT_EQ(exported(), FALLBACK);
}

TEST(DdsConfigExport, UnsetVariableTakesTheDefaultFileOfTheWorkingDirectory) {
    ScopedEnv chosen("MONITOR_VODAZADA_CONFIG");
    ScopedEnv target("VODAZADA_CONFIG");
    TempDir dir;
    dir.write("monitor_vodazada.yaml", "DDS:\n  transport: none\n");
    in_directory(dir.path(), [] { orrery_export_dds_config(); });
    EXPECT_EQ(exported(), "monitor_vodazada.yaml");
}

TEST(DdsConfigExport, AnExistingChosenFileReplacesAnyValueAlreadySet) {
    TempDir dir;
    std::string file = dir.write("mine.yaml", "DDS:\n  transport: none\n");
    ScopedEnv chosen("MONITOR_VODAZADA_CONFIG", file);
    ScopedEnv target("VODAZADA_CONFIG", "/somewhere/else.yaml");
    orrery_export_dds_config();
    EXPECT_EQ(exported(), file);
}

TEST(DdsConfigExport, AMissingChosenFileFallsBackToTheFixedPath) {
    ScopedEnv chosen("MONITOR_VODAZADA_CONFIG", "/no/such/file.yaml");
    ScopedEnv target("VODAZADA_CONFIG");
    orrery_export_dds_config();
    EXPECT_EQ(exported(), FALLBACK);
}

// The real executable, run with a working directory and environment of the test's own.
class Executable : public ::testing::Test {
protected:
    // display: keep the test's display (the window opens) or run without one.
    CommandResult run(const std::string &monitor_yaml, bool display = false,
                      const std::string &dds_yaml = "DDS:\n  transport: none\n") {
        std::string monitor = dir.write("monitor.yaml", monitor_yaml);
        dir.write("monitor_vodazada.yaml", dds_yaml);
        std::string no_display = display ? "" : "-u DISPLAY -u WAYLAND_DISPLAY ";
        return run_command("cd '" + dir.path() + "' && env -u MONITOR_VODAZADA_CONFIG " + no_display +
                           "MONITOR_CONFIG='" + monitor + "' " + VODAZADA_MONITOR_EXE);
    }
    TempDir dir;
};

TEST_F(Executable, WithoutADisplayTheWindowCannotBeMadeAndItExitsWith0) {
    CommandResult result = run(monitor_yaml::valid());
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(log_texts(result.output),
              (std::vector<std::string>{"UI Cannot create UI", "Main Cannot create UI module"}));
}

TEST_F(Executable, AMonitorThatCannotBeCreatedEndsWithoutMainLoopAndStatus0) {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (the test command runs under Xvfb)";
    CommandResult result = run(monitor_yaml::valid(), true,
                               "DDS:\n  transport: none\nMONITORING:\n  subscription: false\n");
    EXPECT_EQ(result.exit_status, 0);
    std::vector<std::string> texts = log_texts(result.output);
    ASSERT_GE(texts.size(), 2u) << result.output;
    EXPECT_EQ(texts[texts.size() - 2],
              "Monitor Cannot get monitoring datareaders. Please check monitoring subscription is enabled");
    EXPECT_EQ(texts.back(), "Main Cannot create monitor module");
}

TEST_F(Executable, AnInvalidConfigurationIsReportedOnceAndExitsWith0) {
    CommandResult result = run(monitor_yaml::valid("Warning"));
    EXPECT_EQ(result.exit_status, 0);
    std::vector<std::string> texts = log_texts(result.output);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Main Cannot initialize monitor configuration"), 1)
        << result.output;
    EXPECT_EQ(texts.back(), "Main Cannot initialize monitor configuration");
}

TEST_F(Executable, ALoggerThatCannotBeCreatedIsReportedAndExitsWith0) {
    CommandResult result = run(monitor_yaml::file(
        monitor_yaml::monitoring_section(), monitor_yaml::data_capture_section(),
        monitor_yaml::file_logging(dir.path() + "/missing/folder/m.log")));
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_NE(result.output.find("Failed to create norvadds logger\n"), std::string::npos);
    EXPECT_EQ(log_texts(result.output).back(), "Main Cannot initialize monitor logger") << result.output;
}

TEST(ExecutableSymbols, ExportsAllOfMbedTls) {
    CommandResult result = run_command(std::string("nm -D --defined-only ") + VODAZADA_MONITOR_EXE);
    ASSERT_EQ(result.exit_status, 0) << result.output;
    for (const char *symbol : {" mbedtls_ssl_init", " mbedtls_ssl_handshake", " mbedtls_x509_crt_parse",
                               " mbedtls_sha256", " mbedtls_aes_crypt_ecb", " mbedtls_ctr_drbg_seed"}) {
        EXPECT_NE(result.output.find(std::string(symbol) + "\n"), std::string::npos) << symbol;
    }
}

}  // namespace
