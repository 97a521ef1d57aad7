// The Debian package that cpack makes in the build folder (the package_build fixture of
// tests/CMakeLists.txt): what it holds and declares, and the program run from the unpacked tree
// on its own libnorvadds and its installed configuration, on a domain of the test's own over
// loopback. lintian and systemd-analyze check it when they are installed.
#include <glob.h>

#include <iostream>
#include <regex>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "../e2e/cyclone_fixture.h"
#include "../e2e/demo_domain.h"

using namespace e2e;
using test_support::run_command;
using CommandResult = test_support::CommandResult;

namespace {

// Paths inside the package carry no leading slash, so they can be joined to the unpacked root and
// matched after the './' that dpkg-deb -c prints; the conffiles check puts the slash back.
const std::string CONFIG_DIR = "etc/dizirare/dds-tools/monitor";
const std::string PROGRAM = "usr/bin/vodazada_monitor";

// Single quotes make spaces and other shell characters in a path reach the command as one
// argument.
std::string shell_word(const std::string &word) { return "'" + word + "'"; }

// The one package file cpack wrote into PACKAGE_DIR, or "" when there is none or several.
std::string package_file() {
    // globfree is called whether or not glob matched, so the struct starts zeroed.
    glob_t found{};
    std::string path;
    // PACKAGE_DIR is a string literal, joined to the pattern at compile time. Only exactly one
    // match is taken: none, or two packages left from earlier builds, both give an empty path,
    // which SetUp turns into a failure.
    if (glob(PACKAGE_DIR "/*.deb", 0, nullptr, &found) == 0 && found.gl_pathc == 1) path = found.gl_pathv[0];
    globfree(&found);
    return path;
}

// command -v exits 0 only when the shell finds the command, which lets the optional checks skip
// instead of fail.
bool installed(const std::string &command) { return run_command("command -v " + command).exit_status == 0; }

class PackageTest : public CycloneMonitorTest {
protected:
    void SetUp() override {
        deb = package_file();
        // A fatal failure in SetUp keeps the test body from running, so no test calls dpkg-deb
        // with an empty path.
        ASSERT_FALSE(deb.empty()) << "no single package in " PACKAGE_DIR " (made by the package_build test)";
    }

    // The package unpacked as dpkg would install it, under <dir>/root.
    std::string unpack() {
        const std::string root = dir.path() + "/root";
        // Only EXPECT here, so the root is still returned on failure and the caller's own checks
        // report what is missing.
        CommandResult unpacked = run_command("dpkg-deb -x " + shell_word(deb) + " " + shell_word(root));
        EXPECT_EQ(unpacked.exit_status, 0) << unpacked.output;
        return root;
    }

    std::string deb;
};

TEST_F(PackageTest, HoldsTheProgramItsLibraryConfigurationServiceDesktopEntryIconAndManualPage) {
    CommandResult listing = run_command("dpkg-deb -c " + shell_word(deb));
    ASSERT_EQ(listing.exit_status, 0) << listing.output;
    for (const std::string &path :
         {PROGRAM, std::string("usr/lib/vodazada-monitor/libnorvadds.so.0"), CONFIG_DIR + "/monitor.yaml",
          CONFIG_DIR + "/monitor_vodazada.yaml", std::string("lib/systemd/system/vodazada-monitor.service"),
          std::string("usr/share/applications/vodazada-monitor.desktop"),
          std::string("usr/share/icons/hicolor/scalable/apps/vodazada-monitor.svg"),
          std::string("usr/share/man/man1/vodazada_monitor.1.gz"),
          std::string("usr/share/doc/vodazada-monitor/copyright"),
          std::string("usr/share/doc/vodazada-monitor/changelog.gz")})
        EXPECT_NE(listing.output.find(" ./" + path), std::string::npos) << path << " missing from\n" << listing.output;
    // A program package: no link for compiling against the library, no headers.
    EXPECT_EQ(listing.output.find("libnorvadds.so "), std::string::npos) << listing.output;
    EXPECT_EQ(listing.output.find("/include/"), std::string::npos) << listing.output;
}

TEST_F(PackageTest, DeclaresTheProjectVersionTheLibrariesItLinksAndItsConfigurationFiles) {
    CommandResult fields = run_command("dpkg-deb -f " + shell_word(deb) + " Package Version Depends Recommends");
    ASSERT_EQ(fields.exit_status, 0) << fields.output;
    EXPECT_NE(fields.output.find("Package: vodazada-monitor\n"), std::string::npos) << fields.output;
    EXPECT_NE(fields.output.find("Version: " VODAZADA_VERSION "\n"), std::string::npos) << fields.output;
    for (const char *dependency : {"libddsc0debian", "libgtk-3-0", "libyaml-0-2", "libsqlite3-0", "libstdc++6",
                                   "libprometheus-cpp-core1.0", "libprometheus-cpp-pull1.0", "libcivetweb1"})
        EXPECT_NE(fields.output.find(dependency), std::string::npos) << dependency << " not declared:\n"
                                                                     << fields.output;
    EXPECT_NE(fields.output.find("Recommends: libgtk-3-bin"), std::string::npos) << "broadwayd, for --web";

    // The whole conffiles member must match exactly, one absolute path per line in this order, so
    // an added or reordered entry fails.
    CommandResult conffiles = run_command("dpkg-deb -I " + shell_word(deb) + " conffiles");
    EXPECT_EQ(conffiles.output, "/" + CONFIG_DIR + "/monitor.yaml\n/" + CONFIG_DIR + "/monitor_vodazada.yaml\n");
}

TEST_F(PackageTest, TheUnpackedProgramRunsOnItsOwnLibraryAndItsManualPageHasEveryOption) {
    const std::string root = unpack();
    const std::string program = root + "/" + PROGRAM;
    // The whole output must be the name, the version and one newline.
    CommandResult version = run_command(shell_word(program) + " --version");
    EXPECT_EQ(version.exit_status, 0);
    EXPECT_EQ(version.output, "vodazada_monitor " VODAZADA_VERSION "\n");
    // The expected path runs through the program's own folder and '..', so the library has to be
    // the copy under root, not one installed on the system.
    CommandResult libraries = run_command("ldd " + shell_word(program));
    EXPECT_NE(libraries.output.find("libnorvadds.so.0 => " + root + "/usr/bin/../lib/vodazada-monitor/"),
              std::string::npos)
        << libraries.output;

    CommandResult help = run_command("LC_ALL=C.UTF-8 " + shell_word(program) + " --help");
    CommandResult page = run_command("gzip -dc " + shell_word(root + "/usr/share/man/man1/vodazada_monitor.1.gz"));
    ASSERT_EQ(page.exit_status, 0) << page.output;
    EXPECT_EQ(page.output.rfind(".TH vodazada_monitor 1 ", 0), 0u) << page.output;
    std::set<std::string> options;
    // Every word after '--' in the help text counts as an option; the group drops the dashes and
    // stops at '=', so '--dds-config=FILE' yields 'dds-config'.
    const std::regex option("--([a-z][a-z-]*)");
    for (std::sregex_iterator it(help.output.begin(), help.output.end(), option), end; it != end; ++it)
        options.insert((*it)[1]);
    // Without this floor, a help text that printed almost nothing would leave the loop below
    // nothing to check.
    EXPECT_GT(options.size(), 10u) << help.output;
    for (const std::string &name : options) {
        // The page writes each dash as the roff escape '\-' and option names in bold, so
        // 'dds-config' is looked for as '\fB\-\-dds\-config'.
        std::string escaped = std::regex_replace(name, std::regex("-"), "\\-");
        EXPECT_NE(page.output.find("\\fB\\-\\-" + escaped), std::string::npos) << "--" << name << " not in the page";
    }
}

// Both installed files as they are, the domain given on the command line: the library's leaves
// the network to Cyclone's own rules, here the loopback ones given in CYCLONEDDS_URI.
TEST_F(PackageTest, TheUnpackedMonitorTakesASnapshotOfTheDemoDomainWithTheInstalledConfiguration) {
    const std::string root = unpack();
    spawn("demo", demo_command(VODAZADA_DEMO_EXE, dir, domain_id, 60));
    const std::string out = dir.path() + "/snapshot.json", err = dir.path() + "/snapshot.err";
    // env -u drops the display and configuration variables so the run takes its settings only from
    // the two installed files; the parentheses apply the redirections to the whole command, and
    // --snapshot=- sends the JSON to the out file.
    CommandResult run = run_command(
        "(env -u DISPLAY -u WAYLAND_DISPLAY -u MONITOR_CONFIG -u MONITOR_VODAZADA_CONFIG CYCLONEDDS_URI=" +
        shell_word(loopback_cyclone_xml()) + " " + shell_word(root + "/" + PROGRAM) +
        " --config=" + shell_word(root + "/" + CONFIG_DIR + "/monitor.yaml") +
        " --dds-config=" + shell_word(root + "/" + CONFIG_DIR + "/monitor_vodazada.yaml") +
        " --domain=" + std::to_string(domain_id) + " --snapshot=- --settle=3 --timeout=40 > " + shell_word(out) +
        " 2> " + shell_word(err) + ")");
    ASSERT_EQ(run.exit_status, 1) << test_support::read_file(err);
    nlohmann::json document;
    ASSERT_NO_THROW(document = nlohmann::json::parse(test_support::read_file(out))) << test_support::read_file(out);
    EXPECT_EQ(document.at("domain_id"), domain_id);
    // The demo domain must yield exactly two incompatible-QoS findings; all findings are printed
    // on a mismatch.
    EXPECT_EQ(document.at("findings").at("incompatible_qos").size(), 2u) << document.at("findings").dump();
}

TEST_F(PackageTest, LintianFindsNoError) {
    if (!installed("lintian")) GTEST_SKIP() << "lintian is not installed";
    // --fail-on error makes lintian exit nonzero only for error tags, so warnings pass and are
    // printed below.
    CommandResult lintian = run_command("lintian --fail-on error " + shell_word(deb));
    EXPECT_EQ(lintian.exit_status, 0) << lintian.output;
    std::cout << lintian.output;  // its warnings, for the log
}

// Verified as installed: under the unpacked tree beside this system's own units, the manual page
// of its Documentation= found there too.
TEST_F(PackageTest, SystemdAcceptsTheService) {
    if (!installed("systemd-analyze")) GTEST_SKIP() << "systemd-analyze is not installed";
    const std::string root = unpack();
    // -n keeps the package's own unit files while the system's units fill in what the service
    // refers to, so verify can resolve them under --root.
    CommandResult units = run_command("cp -rn /lib/systemd/system/. " + shell_word(root + "/lib/systemd/system/"));
    ASSERT_EQ(units.exit_status, 0) << units.output;
    CommandResult verify = run_command("MANPATH=" + shell_word(root + "/usr/share/man") + " systemd-analyze verify --root=" +
                                       shell_word(root) + " /lib/systemd/system/vodazada-monitor.service");
    EXPECT_EQ(verify.exit_status, 0) << verify.output;
    // Status 0 alone is not enough: verify can print warnings and still exit 0, so the output must
    // also be empty.
    EXPECT_EQ(verify.output, "") << "systemd-analyze warns";
}

}  // namespace
