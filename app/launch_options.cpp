/*
 * Parses the command line with GLib's option parser in two passes, then checks how the options
 * combine and fills LaunchOptions. The first pass is lenient and leaves out GTK's options, only to
 * learn whether a headless mode was asked for. The second pass is strict, adds GTK's group for the
 * window only, and rejects anything left over. ParsedValues receives what GLib writes and frees
 * its strings. Each check sets the message for the first conflict it finds, so the order of the
 * checks in parse_launch_options decides which message a command line with several faults gets.
 */
#include "launch_options.h"

#include <gtk/gtk.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// --help shows this above the option list.
const char SUMMARY[] =
    "Without options, opens a window on the configured DDS domain. With --snapshot, runs without a\n"
    "window: waits until discovery settles, writes the domain as JSON and exits with 0 (no finding),\n"
    "1 (an incompatible QoS, an inconsistent topic, or a writer and a reader that share a partition\n"
    "yet will not match) or 2 (it could not run). With --web, serves the window to a web browser\n"
    "instead of the display. --no-window runs the monitor as a service, without a window, until\n"
    "SIGINT or SIGTERM (exit status 0; 2 when it cannot run). --record keeps what the monitor takes from the domain in a file;\n"
    "--replay plays such a file back instead of the domain. --capture prints the samples of a topic\n"
    "as JSON lines, without a window, and exits with 2 when nobody writes it or its writers sent no\n"
    "type information.";

// Which files are read, in which order: after the options, since GLib prints it last.
const char FILES[] =
    "Configuration files, each the first found of:\n"
    "  the monitor's own: --config=FILE, else $MONITOR_CONFIG, else monitor.yaml in the working\n"
    "    directory, else /etc/dizirare/dds-tools/monitor/monitor.yaml;\n"
    "  the DDS library's: --dds-config=FILE, else $MONITOR_VODAZADA_CONFIG, else monitor_vodazada.yaml\n"
    "    in the working directory, else /etc/dizirare/dds-tools/monitor/monitor_vodazada.yaml.\n"
    "A file named by an option or a variable must exist (exit status 2 otherwise); the /etc files are\n"
    "used when the working directory has none. The log's first line names the two files used and\n"
    "what chose them. --domain replaces the domain id of the monitor's file.";

// Used for a bare --web, and as a non-zero placeholder after an invalid port, which check_web
// still refuses.
const int DEFAULT_WEB_PORT = 8080;
// Domain ids that fit DDS's default port mapping.
const int MAX_DOMAIN_ID = 232;
// A value far outside any domain id marks --domain as absent, apart from the negative ids the
// range check refuses.
const gint DOMAIN_NOT_GIVEN = G_MININT;

// Waits longer than a year are refused: no run needs them, and a year's nanoseconds fit the
// clocks' 64-bit counts many times over. Speeds are bounded likewise, so that a recorded
// interval divided by the speed stays a representable wait.
const double MAX_SECONDS = 365 * 24 * 3600;
// A speed of 0 is outside this range but is let through separately by valid_speed.
const double MIN_SPEED = 0.001;
const double MAX_SPEED = 1e6;

// Where GLib writes what it parses.
struct ParsedValues {
    gboolean version = FALSE;
    gboolean no_window = FALSE;
    // Stays DOMAIN_NOT_GIVEN unless GLib parses --domain.
    gint domain = DOMAIN_NOT_GIVEN;
    gchar *config = nullptr;
    gchar *dds_config = nullptr;
    gchar *snapshot = nullptr;
    // The defaults stated in the help texts: 3 s to settle, 30 s timeout.
    gdouble settle = 3;
    gdouble timeout = 30;
    // 0 means --web was absent; parse_web_port always leaves a non-zero port when it was given.
    gint web_port = 0;
    gchar *web_address = nullptr;
    // Cleared by parse_web_port for a bad port, so parsing itself never fails on it and check_web
    // gives the message.
    bool web_port_valid = true;
    gchar *record = nullptr;
    gchar *replay = nullptr;
    gchar *at = nullptr;
    gdouble speed = 1;
    gchar *fail_on = nullptr;
    gchar *capture = nullptr;
    // -1 keeps absence apart from 0, which check_capture refuses.
    gint64 count = -1;  // -1: not given
    gchar *metrics = nullptr;
    gchar *metrics_detail = nullptr;
    // GLib allocates these strings; g_free on a null pointer does nothing, so absent options need
    // no test.
    ~ParsedValues() {
        for (gchar *text :
             {config, dds_config, snapshot, web_address, record, replay, at, fail_on, capture, metrics, metrics_detail})
            g_free(text);
    }
};

// --web takes its port optionally (--web=PORT); GLib hands such an option to a callback only.
gboolean parse_web_port(const gchar *, const gchar *value, gpointer data, GError **) {
    // data is the ParsedValues that new_context gives the main group as user data.
    ParsedValues *values = static_cast<ParsedValues *>(data);
    // A bare --web comes with no value, since its argument is optional.
    if (value == nullptr) {
        values->web_port = DEFAULT_WEB_PORT;
        return TRUE;
    }
    char *end = nullptr;
    long port = strtol(value, &end, 10);
    // Example: "80x" stops strtol at "x", "0" and "70000" are out of range, and "" parses nothing;
    // each leaves web_port_valid false.
    values->web_port_valid = *value != '\0' && *end == '\0' && port >= 1 && port <= 65535;
    // An invalid port still sets a non-zero port, so the later checks know --web was given.
    values->web_port = values->web_port_valid ? static_cast<gint>(port) : DEFAULT_WEB_PORT;
    return TRUE;
}

GOptionContext *new_context(ParsedValues *values, bool with_gtk, bool strict) {
    const GOptionEntry entries[] = {
        {"version", 0, 0, G_OPTION_ARG_NONE, &values->version, "Print the version and exit", nullptr},
        {"config", 0, 0, G_OPTION_ARG_FILENAME, &values->config,
         "Read the monitor's configuration from FILE (in place of $MONITOR_CONFIG)", "FILE"},
        {"dds-config", 0, 0, G_OPTION_ARG_FILENAME, &values->dds_config,
         "Read the DDS library's configuration from FILE (in place of $MONITOR_VODAZADA_CONFIG)", "FILE"},
        {"domain", 0, 0, G_OPTION_ARG_INT, &values->domain,
         "Monitor the DDS domain ID (0 to 232) in place of the configuration's /MONITORING/domain_id", "ID"},
        {"no-window", 0, 0, G_OPTION_ARG_NONE, &values->no_window,
         "Run as a service, without a window, until SIGINT or SIGTERM (records that left are still swept "
         "out after the retention)",
         nullptr},
        {"snapshot", 0, 0, G_OPTION_ARG_FILENAME, &values->snapshot,
         "Run without a window and write a JSON snapshot of the domain to FILE (- for standard output)", "FILE"},
        {"settle", 0, 0, G_OPTION_ARG_DOUBLE, &values->settle,
         "With --snapshot: discovery has settled after SECONDS without a new entity (default 3; at most 31536000, "
         "a year)",
         "SECONDS"},
        {"timeout", 0, 0, G_OPTION_ARG_DOUBLE, &values->timeout,
         "With --snapshot: write the snapshot after SECONDS at most; with --capture: wait SECONDS at most for a "
         "writer of the topic and its type (default 30; at most 31536000, a year)",
         "SECONDS"},
        {"capture", 0, 0, G_OPTION_ARG_STRING, &values->capture,
         "Run without a window and print the samples of the DDS topic TOPIC on standard output, one JSON object "
         "a line, until Ctrl-C",
         "TOPIC"},
        {"count", 0, 0, G_OPTION_ARG_INT64, &values->count, "With --capture: stop after N samples", "N"},
        {"web", 0, G_OPTION_FLAG_OPTIONAL_ARG, G_OPTION_ARG_CALLBACK, reinterpret_cast<gpointer>(parse_web_port),
         "Serve the window to a web browser at http://127.0.0.1:PORT/ (default 8080) through a broadwayd of its "
         "own, instead of the display",
         "PORT"},
        {"web-address", 0, 0, G_OPTION_ARG_STRING, &values->web_address,
         "With --web: bind the page to ADDRESS instead of 127.0.0.1. The page has no password: anyone who "
         "reaches ADDRESS sees and works the window (prefer an ssh tunnel)",
         "ADDRESS"},
        {"record", 0, 0, G_OPTION_ARG_FILENAME, &values->record,
         "Record every sample the monitor takes into FILE, a new SQLite file", "FILE"},
        {"replay", 0, 0, G_OPTION_ARG_FILENAME, &values->replay,
         "Replay the recording FILE instead of joining the domain", "FILE"},
        {"at", 0, 0, G_OPTION_ARG_STRING, &values->at,
         "With --replay --snapshot: the snapshot of the moment TIME (seconds from the start, or HH:MM[:SS])",
         "TIME"},
        {"fail-on", 0, 0, G_OPTION_ARG_STRING, &values->fail_on,
         "With --snapshot: exit with status 1 for findings of LEVEL or worse: error (default) or warning",
         "LEVEL"},
        {"speed", 0, 0, G_OPTION_ARG_DOUBLE, &values->speed,
         "With --replay: N times the recorded pace, from 0.001 to 1000000 (default 1; 0: as fast as possible)",
         "N"},
        {"metrics", 0, 0, G_OPTION_ARG_STRING, &values->metrics,
         "Serve /metrics (Prometheus), /snapshot.json and /healthz over HTTP at [ADDRESS:]PORT (address "
         "127.0.0.1 unless given; port 0: a free one, printed on standard error), in any mode",
         "[ADDRESS:]PORT"},
        {"metrics-detail", 0, 0, G_OPTION_ARG_STRING, &values->metrics_detail,
         "With --metrics: endpoint (default: series per writer and reader too) or topic (none per writer or "
         "reader, for very large domains)",
         "LEVEL"},
        {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr}};
    // The context gets no parameter string, so help lists only options, and the FILES text follows
    // them.
    GOptionContext *context = g_option_context_new(nullptr);
    g_option_context_set_summary(context, SUMMARY);
    g_option_context_set_description(context, FILES);
    GOptionGroup *main_group = g_option_group_new(nullptr, nullptr, nullptr, values, nullptr);
    g_option_group_add_entries(main_group, entries);
    g_option_context_set_main_group(context, main_group);
    // FALSE: GTK's options are parsed without opening the default display.
    if (with_gtk) g_option_context_add_group(context, gtk_get_option_group(FALSE));
    // The lenient pass neither handles --help nor fails on unknown options such as GTK's; the
    // strict pass does both.
    g_option_context_set_help_enabled(context, strict);
    g_option_context_set_ignore_unknown_options(context, !strict);
    return context;
}

// One pass over a copy of the command line. Nothing may be left over but the program's name.
bool parse_pass(int argc, char **argv, ParsedValues *values, bool with_gtk, bool strict, std::string *error) {
    GOptionContext *context = new_context(values, with_gtk, strict);
    // GLib removes the options it parses from the vector, so each pass works on a copy and argv
    // stays whole for the next; g_new0 leaves the final null.
    gchar **args = g_new0(gchar *, argc + 1);
    for (int i = 0; i < argc; ++i) args[i] = g_strdup(argv[i]);
    GError *failure = nullptr;
    bool parsed = g_option_context_parse_strv(context, &args, &failure);
    if (!parsed) {
        *error = failure->message;
        g_error_free(failure);
    } else if (strict && g_strv_length(args) > 1) {
        *error = std::string("Unexpected argument: ") + args[1];
        parsed = false;
    }
    g_strfreev(args);
    g_option_context_free(context);
    return parsed;
}

bool check_seconds(const char *name, double seconds, std::string *error) {
    // NaN and infinities fail isfinite; MAX_SECONDS is 31536000, the 365 days of the message.
    if (std::isfinite(seconds) && seconds >= 0 && seconds <= MAX_SECONDS) return true;
    *error = std::string("--") + name + " needs a number of seconds from 0 to 31536000 (a year)";
    return false;
}

bool valid_speed(double speed) {
    // Example: 0.0005 and 2e6 are refused, while 0, 0.001 and 1000000 pass.
    return speed == 0 || (std::isfinite(speed) && speed >= MIN_SPEED && speed <= MAX_SPEED);
}

// The web options go with the window only, and the address must be one broadwayd can bind.
bool check_web(const ParsedValues &values, bool headless, std::string *error) {
    // The first failing condition sets the message; a web_port of 0 means --web was absent.
    if (!values.web_port_valid) *error = "--web needs a port number from 1 to 65535";
    else if (headless && values.web_port != 0)
        *error = "--web serves the window: it cannot go with --snapshot or --capture";
    else if (values.web_address != nullptr && values.web_port == 0) *error = "--web-address needs --web";
    else if (values.web_address != nullptr && !g_hostname_is_ip_address(values.web_address))
        *error = "--web-address needs an IPv4 or IPv6 address";
    else return true;
    return false;
}

// --no-window is a mode of its own, on the live domain.
bool check_no_window(const ParsedValues &values, std::string *error) {
    // Without --no-window there is nothing to check here.
    if (!values.no_window) return true;
    if (values.snapshot != nullptr) *error = "--no-window and --snapshot cannot be combined";
    else if (values.capture != nullptr) *error = "--no-window and --capture cannot be combined";
    else if (values.web_port != 0) *error = "--web serves the window: it cannot go with --no-window";
    else if (values.replay != nullptr) *error = "--no-window watches the live domain: it cannot go with --replay";
    else return true;
    return false;
}

// The files must be named, and the domain must be one DDS can join; a replay has its recorded domain.
bool check_files_and_domain(const ParsedValues &values, std::string *error) {
    if (values.config != nullptr && *values.config == '\0') *error = "--config needs a file name";
    else if (values.dds_config != nullptr && *values.dds_config == '\0') *error = "--dds-config needs a file name";
    else if (values.domain == DOMAIN_NOT_GIVEN) return true;
    else if (values.domain < 0 || values.domain > MAX_DOMAIN_ID) *error = "--domain needs a domain id from 0 to 232";
    else if (values.replay != nullptr) *error = "--domain picks the live domain: a replay shows the recorded one";
    else return true;
    return false;
}

// --speed, --at and --record go with a replay only as far as they make sense together.
bool check_replay(const LaunchOptions &options, std::string *error) {
    // Cleared first, since the result is whether any branch set a message.
    error->clear();
    if (!valid_speed(options.replay_speed))
        *error = "--speed needs 0 or a number from 0.001 to 1000000";
    else if (!options.replay_at.empty() && (options.replay_path.empty() || options.snapshot_path.empty()))
        *error = "--at needs --replay and --snapshot";
    else if (!options.record_path.empty() && !options.replay_path.empty())
        *error = "--record and --replay cannot be combined";
    return error->empty();
}

// --capture is a mode of its own, on the live domain; --count goes with it.
bool check_capture(const ParsedValues &values, std::string *error) {
    if (values.capture == nullptr) {
        // Without --capture, only the absent count, -1, passes.
        if (values.count != -1) *error = "--count needs --capture";
        return values.count == -1;
    }
    if (*values.capture == '\0') *error = "--capture needs a topic name";
    else if (values.snapshot != nullptr) *error = "--capture and --snapshot cannot be combined";
    else if (values.replay != nullptr) *error = "--capture needs the live domain: it cannot go with --replay";
    else if (values.count == 0 || values.count < -1) *error = "--count needs a number of samples from 1";
    else return true;
    return false;
}

bool check_fail_on(const std::string &level, bool headless, std::string *error) {
    // headless is true only when --snapshot was given, as the caller passes it.
    if (!headless) *error = "--fail-on needs --snapshot";
    else if (level != "error" && level != "warning") *error = "--fail-on needs error or warning";
    else return true;
    return false;
}

// --metrics=[ADDRESS:]PORT: an IPv6 address may come in brackets.
bool parse_metrics(const ParsedValues &values, LaunchOptions *options, std::string *error) {
    // Cleared so that the result depends only on messages set in this call.
    error->clear();
    if (values.metrics_detail != nullptr) {
        const std::string detail = values.metrics_detail;
        if (values.metrics == nullptr) *error = "--metrics-detail needs --metrics";
        else if (detail != "endpoint" && detail != "topic") *error = "--metrics-detail needs endpoint or topic";
        if (!error->empty()) return false;
        // Without --metrics-detail, metrics_per_endpoint keeps the value LaunchOptions already
        // holds.
        options->metrics_per_endpoint = detail == "endpoint";
    }
    if (values.metrics == nullptr) return true;
    const std::string text = values.metrics;
    // rfind takes the last colon: in "::1:9100" the address is "::1" and the port 9100;
    // "[::1]:9100" has its brackets stripped next.
    const size_t colon = text.rfind(':');
    std::string address = colon == std::string::npos ? "" : text.substr(0, colon);
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']')
        address = address.substr(1, address.size() - 2);
    // Without a colon the whole text is the port, and metrics_address keeps the value it already
    // holds.
    const std::string port_text = colon == std::string::npos ? text : text.substr(colon + 1);
    char *end = nullptr;
    const long port = strtol(port_text.c_str(), &end, 10);
    // Port 0 is accepted; the help text says it asks for a free port.
    if (port_text.empty() || *end != '\0' || port < 0 || port > 65535)
        *error = "--metrics needs [ADDRESS:]PORT with a port number from 0 to 65535";
    else if (colon != std::string::npos && !g_hostname_is_ip_address(address.c_str()))
        *error = "--metrics needs an IPv4 or IPv6 address before the port";
    if (!error->empty()) return false;
    options->metrics_port = static_cast<int>(port);
    if (colon != std::string::npos) options->metrics_address = address;
    return true;
}

}  // namespace

// A first, lenient pass finds the launch mode without touching GTK; the second checks the whole
// command line with the options of that mode: GTK's own options belong to the window only.
bool parse_launch_options(int argc, char **argv, LaunchOptions *options, std::string *error) {
    ParsedValues first;
    if (!parse_pass(argc, argv, &first, false, false, error)) return false;
    // The mode comes from the lenient pass, which knows nothing of GTK's options.
    bool headless = first.snapshot != nullptr || first.capture != nullptr || first.no_window;
    ParsedValues values;
    // GTK's options are accepted only for the window; in a headless mode the strict pass refuses
    // them as unknown.
    if (!parse_pass(argc, argv, &values, !headless, true, error)) return false;
    if (!check_seconds("settle", values.settle, error) || !check_seconds("timeout", values.timeout, error))
        return false;
    // The order of these checks decides which message a command line with several conflicts gets.
    if (!check_no_window(values, error) || !check_files_and_domain(values, error)) return false;
    if (!check_web(values, headless, error) || !check_capture(values, error)) return false;
    options->show_version = values.version;
    options->no_window = values.no_window;
    // -1 when --domain was absent.
    options->domain_id = values.domain == DOMAIN_NOT_GIVEN ? -1 : values.domain;
    options->config_path = values.config != nullptr ? values.config : "";
    options->dds_config_path = values.dds_config != nullptr ? values.dds_config : "";
    options->snapshot_path = values.snapshot != nullptr ? values.snapshot : "";
    options->settle_sec = values.settle;
    options->timeout_sec = values.timeout;
    options->web_port = values.web_port;
    if (values.web_address != nullptr) options->web_address = values.web_address;
    options->record_path = values.record != nullptr ? values.record : "";
    options->replay_path = values.replay != nullptr ? values.replay : "";
    options->replay_at = values.at != nullptr ? values.at : "";
    options->replay_speed = values.speed;
    options->capture_topic = values.capture != nullptr ? values.capture : "";
    // An absent count becomes 0, which print_samples takes as no limit.
    options->capture_count = values.count > 0 ? static_cast<uint64_t>(values.count) : 0;
    // --fail-on is checked only when given, and it needs --snapshot in particular.
    if (values.fail_on != nullptr && !check_fail_on(values.fail_on, values.snapshot != nullptr, error)) return false;
    options->fail_on_warning = values.fail_on != nullptr && std::string(values.fail_on) == "warning";
    // check_replay reads the options already filled in, so it must come after the assignments
    // above.
    if (!check_replay(*options, error) || !parse_metrics(values, options, error)) return false;
    // "--snapshot=" gives an empty path, which is not null but is refused here.
    if (values.snapshot != nullptr && options->snapshot_path.empty()) {
        *error = "--snapshot needs a file name, or - for standard output";
        return false;
    }
    return true;
}
