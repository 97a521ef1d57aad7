// Start-up and teardown: the configuration files chosen, the failure paths of the real executable
// (the window's always exit status 0; a file named that does not exist, 2), and the mbed TLS
// symbols it exports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "config_files.h"
#include "monitor_yaml.h"
#include "startup.h"
#include "test_support.h"

using namespace test_support;

namespace {

// Same text as the fallback path that the --help check expects; the first case, with no option, no
// variable and no default file, expects it as the chosen path.
const char FALLBACK[] = "/etc/dizirare/dds-tools/monitor/monitor_vodazada.yaml";

// Runs fn with the working directory set to dir.
template <typename Fn>
void in_directory(const std::string &dir, Fn fn) {
    // A buffer of this size holds the working directory to return to, so later cases and tests
    // resolve relative names against the original directory.
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    fn();
    ASSERT_EQ(chdir(previous), 0);
}

// The option, then the variable, then the working directory's file, then /etc; what an option or
// a variable names must exist. Files given as names in the working directory, "-": not given.
TEST(ConfigFileChoice, OptionThenVariableThenWorkingDirectoryThenEtc) {
    struct ChoiceCase {
        const char *option, *variable;
        bool default_file_present;
        const char *path, *chosen_by, *error;
    };
    // An empty error means the choice must succeed. The third case sets the variable to the empty
    // text, and this still falls through to the working directory's file, as if it were unset.
    const ChoiceCase cases[] = {
        {"-", "-", false, FALLBACK, "the fallback path", ""},
        {"-", "-", true, "monitor_vodazada.yaml", "the working directory", ""},
        {"-", "", true, "monitor_vodazada.yaml", "the working directory", ""},
        {"-", "mine.yaml", true, "mine.yaml", "MONITOR_VODAZADA_CONFIG", ""},
        {"given.yaml", "mine.yaml", true, "given.yaml", "--dds-config", ""},
        {"-", "missing.yaml", true, "", "", "No such file: missing.yaml (named by MONITOR_VODAZADA_CONFIG)"},
        {"missing.yaml", "mine.yaml", true, "", "", "No such file: missing.yaml (named by --dds-config)"},
    };
    for (const ChoiceCase &c : cases) {
        // Each case gets a fresh TempDir, so the default file written for one case never shows up
        // in the next.
        TempDir dir;
        dir.write("mine.yaml", "DDS:\n  transport: none\n");
        dir.write("given.yaml", "DDS:\n  transport: none\n");
        if (c.default_file_present) dir.write("monitor_vodazada.yaml", "DDS:\n  transport: none\n");
        ScopedEnv variable("MONITOR_VODAZADA_CONFIG");
        // "-" leaves the variable unset; any other text, even an empty one, is set with overwrite
        // on.
        if (std::string(c.variable) != "-") setenv("MONITOR_VODAZADA_CONFIG", c.variable, 1);
        ChosenConfigFile chosen;
        std::string error;
        bool found = false;
        in_directory(dir.path(), [&] {
            // Runs inside the case's directory, so a relative name such as "mine.yaml" is looked
            // up there and is reported unchanged as chosen.path.
            found = choose_config_file(DDS_CONFIG_FILE, std::string(c.option) == "-" ? "" : c.option, &chosen, &error);
        });
        EXPECT_EQ(found, *c.error == '\0') << c.option << " " << c.variable;
        EXPECT_EQ(error, c.error) << c.option << " " << c.variable;
        // A failed choice has only its error checked; chosen.path and chosen_by are left
        // unchecked.
        if (!found) continue;
        EXPECT_EQ(chosen.path, c.path) << c.option << " " << c.variable;
        EXPECT_EQ(chosen.chosen_by, c.chosen_by) << c.option << " " << c.variable;
    }
}

// The real executable, run with a working directory and environment of the test's own.
class Executable : public ::testing::Test {
protected:
    // display: keep the test's display (the window opens) or run without one.
    // options: shell words after the executable.
    CommandResult run(const std::string &monitor_yaml, bool display = false,
                      const std::string &dds_yaml = "DDS:\n  transport: none\n", const std::string &options = "") {
        // The monitor file is named by an absolute path through MONITOR_CONFIG. The DDS file goes
        // under the default name in the working directory, and it is only picked up because env -u
        // removes MONITOR_VODAZADA_CONFIG.
        std::string monitor = dir.write("monitor.yaml", monitor_yaml);
        dir.write("monitor_vodazada.yaml", dds_yaml);
        // With display false, both DISPLAY and WAYLAND_DISPLAY are removed, so no window system is
        // reachable and the UI cannot be created.
        std::string no_display = display ? "" : "-u DISPLAY -u WAYLAND_DISPLAY ";
        return run_command("cd '" + dir.path() + "' && env -u MONITOR_VODAZADA_CONFIG " + no_display +
                           "MONITOR_CONFIG='" + monitor + "' " + VODAZADA_MONITOR_EXE + " " + options);
    }
    TempDir dir;
};

// No --domain is given, so the domain in the first log line carries no "(from ...)" note, unlike
// "domain 42 (from --domain)" in the next test.
TEST_F(Executable, WithoutADisplayTheWindowCannotBeMadeAndItExitsWith0) {
    CommandResult result = run(monitor_yaml::valid());
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(log_texts(result.output),
              (std::vector<std::string>{"Main Configuration " + dir.path() + "/monitor.yaml (from MONITOR_CONFIG), "
                                        "DDS configuration monitor_vodazada.yaml (from the working directory), domain 7",
                                        "UI Cannot create UI", "Main Cannot create UI module"}));
}

// --config and --dds-config stand in for the variables, --domain for the file's domain id, and
// the first log line says so; a file named that does not exist stops every mode with status 2.
TEST_F(Executable, TheFilesAndTheDomainOfTheCommandLine) {
    std::string other = dir.write("other.yaml", monitor_yaml::valid());
    std::string dds = dir.write("dds.yaml", "DDS:\n  transport: none\n");
    CommandResult result =
        run(monitor_yaml::valid(), false, "DDS:\n  transport: none\n",
            "--config='" + other + "' --dds-config='" + dds + "' --domain=42 --snapshot=out.json --settle=0");
    EXPECT_EQ(result.exit_status, 0) << result.output;
    ASSERT_FALSE(log_texts(result.output).empty()) << result.output;
    EXPECT_EQ(log_texts(result.output)[0], "Main Configuration " + other + " (from --config), DDS configuration " +
                                               dds + " (from --dds-config), domain 42 (from --domain)");
    // The snapshot's domain_id shows that --domain=42 reached the running monitor and was not only
    // logged.
    EXPECT_NE(read_file(dir.path() + "/out.json").find("\"domain_id\": 42,"), std::string::npos);
    // Each option set names nowhere.yaml through --config or --dds-config, across window,
    // --no-window and snapshot modes. The search text stops at "--" so that it matches either
    // option.
    for (const char *options : {"--config=nowhere.yaml", "--dds-config=nowhere.yaml", "--no-window --config=nowhere.yaml",
                                "--snapshot=- --dds-config=nowhere.yaml"}) {
        result = run(monitor_yaml::valid(), false, "DDS:\n  transport: none\n", options);
        EXPECT_EQ(result.exit_status, 2) << options;
        EXPECT_NE(result.output.find("vodazada_monitor: No such file: nowhere.yaml (named by --"), std::string::npos)
            << options << ": " << result.output;
    }
    // Built by hand, without run(): there is no cd, so the relative MONITOR_CONFIG name is
    // resolved against the test's own working directory.
    result = run_command("env -u MONITOR_VODAZADA_CONFIG MONITOR_CONFIG=nowhere.yaml " + std::string(VODAZADA_MONITOR_EXE) + " --no-window");
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_NE(result.output.find("No such file: nowhere.yaml (named by MONITOR_CONFIG)"), std::string::npos)
        << result.output;
}

// --no-window ends with status 2 when the monitor cannot run, not 0 as the window does.
TEST_F(Executable, ServiceThatCannotRunExitsWith2) {
    // An invalid monitor configuration, which in window mode exits with 0 (see the test on
    // reporting it once), gives 2 here.
    EXPECT_EQ(run(monitor_yaml::valid("Warning"), false, "DDS:\n  transport: none\n", "--no-window").exit_status, 2);
    CommandResult result = run(monitor_yaml::valid(), false,
                               "DDS:\n  transport: none\nMONITORING:\n  subscription: false\n", "--no-window");
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_NE(result.output.find("vodazada_monitor: Cannot create monitor module"), std::string::npos) << result.output;
}

TEST(ExecutableHelp, NamesTheFilesInTheirOrder) {
    CommandResult result = run_command(std::string(VODAZADA_MONITOR_EXE) + " --help");
    EXPECT_EQ(result.exit_status, 0);
    // Only its presence is checked; the text spells out the order in which the monitor file is
    // chosen.
    size_t option = result.output.find("--config=FILE, else $MONITOR_CONFIG, else monitor.yaml");
    EXPECT_NE(option, std::string::npos) << result.output;
    EXPECT_NE(result.output.find("/etc/dizirare/dds-tools/monitor/monitor_vodazada.yaml"), std::string::npos);
    EXPECT_NE(result.output.find("--no-window"), std::string::npos);
}

TEST_F(Executable, AMonitorThatCannotBeCreatedEndsWithoutMainLoopAndStatus0) {
    // display=true below keeps DISPLAY, so the window module is created and the failure comes from
    // the monitor module instead.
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
    // A count of exactly one rules out a second report of the same failure during teardown.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Main Cannot initialize monitor configuration"), 1)
        << result.output;
    EXPECT_EQ(texts.back(), "Main Cannot initialize monitor configuration");
}

TEST_F(Executable, ALoggerThatCannotBeCreatedIsReportedAndExitsWith0) {
    // The log file's folder does not exist, so the logger cannot be created. The first message is
    // matched in the raw output, not among the log texts.
    CommandResult result = run(monitor_yaml::file(
        monitor_yaml::monitoring_section(), monitor_yaml::data_capture_section(),
        monitor_yaml::file_logging(dir.path() + "/missing/folder/m.log")));
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_NE(result.output.find("Failed to create norvadds logger\n"), std::string::npos);
    EXPECT_EQ(log_texts(result.output).back(), "Main Cannot initialize monitor logger") << result.output;
}

TEST(ExecutableSymbols, ExportsAllOfMbedTls) {
    // nm -D --defined-only lists the symbols the executable defines in its dynamic symbol table,
    // one per line, each ending with the name.
    CommandResult result = run_command(std::string("nm -D --defined-only ") + VODAZADA_MONITOR_EXE);
    ASSERT_EQ(result.exit_status, 0) << result.output;
    for (const char *symbol : {" mbedtls_ssl_init", " mbedtls_ssl_handshake", " mbedtls_x509_crt_parse",
                               " mbedtls_sha256", " mbedtls_aes_crypt_ecb", " mbedtls_ctr_drbg_seed"}) {
        // The leading space and the trailing newline make each match a whole name. "
        // mbedtls_sha256\n" does not match a longer name that starts or ends with mbedtls_sha256.
        EXPECT_NE(result.output.find(std::string(symbol) + "\n"), std::string::npos) << symbol;
    }
}

}  // namespace
