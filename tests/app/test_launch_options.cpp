// The command line: what each option sets, GTK's own options passed to the window only, and
// the messages for what is not valid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launch_options.h"

namespace {

// Expected values after a successful parse: the snapshot path, settle and timeout in seconds, and
// whether --version was given.
struct OptionsCase {
    std::vector<std::string> args;
    std::string snapshot_path;
    // Both are doubles, so fractions such as 0.5 are accepted.
    double settle_sec, timeout_sec;
    bool show_version;
};

// An argument list that must be refused, with the exact error text.
struct InvalidCase {
    std::vector<std::string> args;
    std::string error;
};

// args is taken by value so that argv can point into its strings; a program name goes first and a
// null pointer ends argv, as main would receive them.
bool parse(std::vector<std::string> args, LaunchOptions *options, std::string *error) {
    args.insert(args.begin(), "vodazada_monitor");
    std::vector<char *> argv;
    // data() on a non-const string gives the writable char* that the parser's argv needs.
    for (std::string &arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // argc counts the program name but not the closing null.
    return parse_launch_options(static_cast<int>(args.size()), argv.data(), options, error);
}

TEST(LaunchOptions, EachOptionSetsItsValueAndTheRestKeepTheirDefaults) {
    // The defaults are settle 3 and timeout 30, and 31536000 (a year in seconds) is the largest
    // value taken. --display=:5 is a GTK option, accepted here because no headless mode is chosen.
    const OptionsCase cases[] = {
        {{}, "", 3, 30, false},
        {{"--snapshot=-"}, "-", 3, 30, false},
        {{"--snapshot", "out.json", "--settle=0.5", "--timeout", "10"}, "out.json", 0.5, 10, false},
        {{"--snapshot=-", "--settle=31536000", "--timeout=31536000"}, "-", 31536000, 31536000, false},
        {{"--version"}, "", 3, 30, true},
        {{"--display=:5"}, "", 3, 30, false},
    };
    for (const OptionsCase &c : cases) {
        LaunchOptions options;
        std::string error;
        // ASSERT stops at the first refused row and shows the parser's message.
        ASSERT_TRUE(parse(c.args, &options, &error)) << error;
        EXPECT_EQ(options.snapshot_path, c.snapshot_path);
        // Exact comparison of doubles holds, since 0.5, 3, 10, 30 and 31536000 are all exact in
        // binary.
        EXPECT_EQ(options.settle_sec, c.settle_sec);
        EXPECT_EQ(options.timeout_sec, c.timeout_sec);
        EXPECT_EQ(options.show_version, c.show_version);
    }
}

TEST(LaunchOptions, WebTakesAnOptionalPortAndAnAddressThatDefaultsToLoopback) {
    struct WebCase {
        std::vector<std::string> args;
        int port;
        std::string address;
    };
    const WebCase cases[] = {
        {{}, 0, "127.0.0.1"},
        {{"--web"}, 8080, "127.0.0.1"},
        {{"--web=9000"}, 9000, "127.0.0.1"},
        {{"--web=65535", "--web-address", "0.0.0.0"}, 65535, "0.0.0.0"},
        {{"--web-address=::1", "--web"}, 8080, "::1"},
    };
    for (const WebCase &c : cases) {
        LaunchOptions options;
        std::string error;
        ASSERT_TRUE(parse(c.args, &options, &error)) << error;
        EXPECT_EQ(options.web_port, c.port);
        EXPECT_EQ(options.web_address, c.address);
    }
}

// --metrics in any mode: a port alone binds to loopback; 0 lets the system pick one.
TEST(LaunchOptions, MetricsTakesAnAddressAndAPortAndTheDetail) {
    struct MetricsCase {
        std::vector<std::string> args;
        int port;
        std::string address;
        bool per_endpoint;
    };
    // metrics_port -1 means off, since 0 is a real choice that lets the system pick. An IPv6
    // address goes in brackets or bare, split at its last colon ("::1:9464" gives ::1 and 9464).
    // Endpoint detail is on unless "topic" is given.
    const MetricsCase cases[] = {
        {{}, -1, "127.0.0.1", true},
        {{"--metrics=9464"}, 9464, "127.0.0.1", true},
        {{"--metrics=0.0.0.0:9464", "--snapshot=-"}, 9464, "0.0.0.0", true},
        {{"--metrics=[::1]:0", "--metrics-detail=topic"}, 0, "::1", false},
        {{"--metrics", "::1:9464", "--metrics-detail=endpoint", "--capture=chatter"}, 9464, "::1", true},
    };
    for (const MetricsCase &c : cases) {
        LaunchOptions options;
        std::string error;
        ASSERT_TRUE(parse(c.args, &options, &error)) << error;
        EXPECT_EQ(options.metrics_port, c.port);
        EXPECT_EQ(options.metrics_address, c.address);
        EXPECT_EQ(options.metrics_per_endpoint, c.per_endpoint);
    }
}

// --capture runs without a window: GTK's options are not taken; --timeout bounds its wait.
TEST(LaunchOptions, CaptureTakesATopicACountAndTheTimeout) {
    struct CaptureCase {
        std::vector<std::string> args;
        std::string topic;
        uint64_t count;
        double timeout_sec;
    };
    // The topic keeps its "rt/" prefix and its space as given. The largest int64 value fits in the
    // unsigned count, and 0 stays when --count is absent.
    const CaptureCase cases[] = {
        {{}, "", 0, 30},
        {{"--capture=rt/chatter"}, "rt/chatter", 0, 30},
        {{"--capture", "chatter", "--count=5", "--timeout=2"}, "chatter", 5, 2},
        {{"--capture=a b", "--count=9223372036854775807"}, "a b", 9223372036854775807u, 30},
    };
    for (const CaptureCase &c : cases) {
        LaunchOptions options;
        std::string error;
        ASSERT_TRUE(parse(c.args, &options, &error)) << error;
        EXPECT_EQ(options.capture_topic, c.topic);
        EXPECT_EQ(options.capture_count, c.count);
        EXPECT_EQ(options.timeout_sec, c.timeout_sec);
        // A capture never sets a snapshot path.
        EXPECT_EQ(options.snapshot_path, "");
    }
}

// The files and the domain go with every mode; --no-window is a headless mode (GTK's options refused).
TEST(LaunchOptions, TheFilesTheDomainAndTheServiceMode) {
    struct ServiceCase {
        std::vector<std::string> args;
        bool no_window;
        int domain_id;
        std::string config_path, dds_config_path;
    };
    // A domain_id of -1 means none was given, and 232 is the largest id. --record goes with
    // --no-window and --config with a replay, but --domain with --replay is refused in
    // WhatIsNotValidIsRefusedWithAMessage.
    const ServiceCase cases[] = {
        {{}, false, -1, "", ""},
        {{"--no-window"}, true, -1, "", ""},
        {{"--no-window", "--domain=0", "--record=a.db"}, true, 0, "", ""},
        {{"--domain", "232", "--config=m.yaml", "--dds-config", "d.yaml"}, false, 232, "m.yaml", "d.yaml"},
        {{"--snapshot=-", "--domain=5", "--config=m.yaml"}, false, 5, "m.yaml", ""},
        {{"--capture=chatter", "--domain=5", "--dds-config=d.yaml"}, false, 5, "", "d.yaml"},
        {{"--replay=r.db", "--config=m.yaml"}, false, -1, "m.yaml", ""},
    };
    for (const ServiceCase &c : cases) {
        LaunchOptions options;
        std::string error;
        ASSERT_TRUE(parse(c.args, &options, &error)) << error;
        EXPECT_EQ(options.no_window, c.no_window);
        EXPECT_EQ(options.domain_id, c.domain_id);
        EXPECT_EQ(options.config_path, c.config_path);
        EXPECT_EQ(options.dds_config_path, c.dds_config_path);
    }
}

TEST(LaunchOptions, WhatIsNotValidIsRefusedWithAMessage) {
    // Each option's range and each forbidden mix. Seconds run from 0 to 31536000 (nan, inf and
    // 1e10 refused), --web ports from 1 to 65535 while --metrics allows 0, --speed is 0 or 0.001
    // to 1000000, and --domain is 0 to 232. Host names such as robot.local are refused for both
    // addresses. --display is unknown with --snapshot, --capture or --no-window. An option that
    // depends on another names what it needs.
    const InvalidCase cases[] = {
        {{"--bogus"}, "Unknown option --bogus"},
        {{"extra"}, "Unexpected argument: extra"},
        {{"--snapshot="}, "--snapshot needs a file name, or - for standard output"},
        {{"--snapshot=-", "--settle=-1"}, "--settle needs a number of seconds from 0 to 31536000 (a year)"},
        {{"--snapshot=-", "--timeout=nan"}, "--timeout needs a number of seconds from 0 to 31536000 (a year)"},
        {{"--snapshot=-", "--timeout=1e10"}, "--timeout needs a number of seconds from 0 to 31536000 (a year)"},
        {{"--snapshot=-", "--settle=1e10", "--timeout=2"},
         "--settle needs a number of seconds from 0 to 31536000 (a year)"},
        {{"--snapshot=-", "--timeout=inf"}, "--timeout needs a number of seconds from 0 to 31536000 (a year)"},
        {{"--snapshot=-", "--display=:5"}, "Unknown option --display=:5"},
        {{"--web=0"}, "--web needs a port number from 1 to 65535"},
        {{"--web=65536"}, "--web needs a port number from 1 to 65535"},
        {{"--web=80x"}, "--web needs a port number from 1 to 65535"},
        {{"--web="}, "--web needs a port number from 1 to 65535"},
        {{"--web", "--snapshot=-"}, "--web serves the window: it cannot go with --snapshot or --capture"},
        {{"--web", "--capture=chatter"}, "--web serves the window: it cannot go with --snapshot or --capture"},
        {{"--capture="}, "--capture needs a topic name"},
        {{"--capture=chatter", "--snapshot=-"}, "--capture and --snapshot cannot be combined"},
        {{"--capture=chatter", "--replay=r.db"}, "--capture needs the live domain: it cannot go with --replay"},
        {{"--capture=chatter", "--count=0"}, "--count needs a number of samples from 1"},
        {{"--capture=chatter", "--count=-5"}, "--count needs a number of samples from 1"},
        {{"--count=3"}, "--count needs --capture"},
        {{"--capture=chatter", "--fail-on=warning"}, "--fail-on needs --snapshot"},
        {{"--capture=chatter", "--display=:5"}, "Unknown option --display=:5"},
        {{"--web-address=0.0.0.0"}, "--web-address needs --web"},
        {{"--web", "--web-address=robot.local"}, "--web-address needs an IPv4 or IPv6 address"},
        {{"--replay=r.db", "--speed=-2"}, "--speed needs 0 or a number from 0.001 to 1000000"},
        {{"--replay=r.db", "--speed=1e-300"}, "--speed needs 0 or a number from 0.001 to 1000000"},
        {{"--replay=r.db", "--speed=1e300"}, "--speed needs 0 or a number from 0.001 to 1000000"},
        {{"--replay=r.db", "--at=10"}, "--at needs --replay and --snapshot"},
        {{"--snapshot=-", "--at=10"}, "--at needs --replay and --snapshot"},
        {{"--record=a.db", "--replay=r.db"}, "--record and --replay cannot be combined"},
        {{"--fail-on=warning"}, "--fail-on needs --snapshot"},
        {{"--snapshot=-", "--fail-on=info"}, "--fail-on needs error or warning"},
        {{"--no-window", "--snapshot=-"}, "--no-window and --snapshot cannot be combined"},
        {{"--no-window", "--capture=chatter"}, "--no-window and --capture cannot be combined"},
        {{"--no-window", "--web"}, "--web serves the window: it cannot go with --no-window"},
        {{"--no-window", "--replay=r.db"}, "--no-window watches the live domain: it cannot go with --replay"},
        {{"--no-window", "--display=:5"}, "Unknown option --display=:5"},
        {{"--no-window", "--fail-on=error"}, "--fail-on needs --snapshot"},
        {{"--domain=-1"}, "--domain needs a domain id from 0 to 232"},
        {{"--domain=233"}, "--domain needs a domain id from 0 to 232"},
        {{"--domain=3", "--replay=r.db"}, "--domain picks the live domain: a replay shows the recorded one"},
        {{"--config="}, "--config needs a file name"},
        {{"--dds-config="}, "--dds-config needs a file name"},
        {{"--metrics="}, "--metrics needs [ADDRESS:]PORT with a port number from 0 to 65535"},
        {{"--metrics=65536"}, "--metrics needs [ADDRESS:]PORT with a port number from 0 to 65535"},
        {{"--metrics=127.0.0.1:"}, "--metrics needs [ADDRESS:]PORT with a port number from 0 to 65535"},
        {{"--metrics=-1"}, "--metrics needs [ADDRESS:]PORT with a port number from 0 to 65535"},
        {{"--metrics=robot.local:9464"}, "--metrics needs an IPv4 or IPv6 address before the port"},
        {{"--metrics=:9464"}, "--metrics needs an IPv4 or IPv6 address before the port"},
        {{"--metrics-detail=topic"}, "--metrics-detail needs --metrics"},
        {{"--metrics=9464", "--metrics-detail=writer"}, "--metrics-detail needs endpoint or topic"},
    };
    for (const InvalidCase &c : cases) {
        LaunchOptions options;
        std::string error;
        // Every row has at least one argument, so c.args[0] labels a failing row; EXPECT lets the
        // loop go on to report the other rows.
        EXPECT_FALSE(parse(c.args, &options, &error)) << c.args[0];
        // The whole message is compared, so any change of wording fails this row.
        EXPECT_EQ(error, c.error) << c.args[0];
    }
}

}  // namespace
