#include "launch_options.h"

#include <gtk/gtk.h>

#include <cmath>

namespace {

const char SUMMARY[] =
    "Without options, opens a window on the configured DDS domain. With --snapshot, runs without a\n"
    "window: waits until discovery settles, writes the domain as JSON and exits with 0 (no finding),\n"
    "1 (an incompatible QoS or an inconsistent topic) or 2 (it could not run). --record keeps what\n"
    "the monitor takes from the domain in a file; --replay plays such a file back instead of the domain.";

// Where GLib writes what it parses.
struct ParsedValues {
    gboolean version = FALSE;
    gchar *snapshot = nullptr;
    gdouble settle = 3;
    gdouble timeout = 30;
    gchar *record = nullptr;
    gchar *replay = nullptr;
    gchar *at = nullptr;
    gdouble speed = 1;
    ~ParsedValues() {
        for (gchar *text : {snapshot, record, replay, at}) g_free(text);
    }
};

GOptionContext *new_context(ParsedValues *values, bool with_gtk, bool strict) {
    const GOptionEntry entries[] = {
        {"version", 0, 0, G_OPTION_ARG_NONE, &values->version, "Print the version and exit", nullptr},
        {"snapshot", 0, 0, G_OPTION_ARG_FILENAME, &values->snapshot,
         "Run without a window and write a JSON snapshot of the domain to FILE (- for standard output)", "FILE"},
        {"settle", 0, 0, G_OPTION_ARG_DOUBLE, &values->settle,
         "With --snapshot: discovery has settled after SECONDS without a new entity (default 3)", "SECONDS"},
        {"timeout", 0, 0, G_OPTION_ARG_DOUBLE, &values->timeout,
         "With --snapshot: write the snapshot after SECONDS at most (default 30)", "SECONDS"},
        {"record", 0, 0, G_OPTION_ARG_FILENAME, &values->record,
         "Record every sample the monitor takes into FILE, a new SQLite file", "FILE"},
        {"replay", 0, 0, G_OPTION_ARG_FILENAME, &values->replay,
         "Replay the recording FILE instead of joining the domain", "FILE"},
        {"at", 0, 0, G_OPTION_ARG_STRING, &values->at,
         "With --replay --snapshot: the snapshot of the moment TIME (seconds from the start, or HH:MM[:SS])",
         "TIME"},
        {"speed", 0, 0, G_OPTION_ARG_DOUBLE, &values->speed,
         "With --replay: N times the recorded pace (default 1; 0: as fast as possible)", "N"},
        {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr}};
    GOptionContext *context = g_option_context_new(nullptr);
    g_option_context_set_summary(context, SUMMARY);
    g_option_context_add_main_entries(context, entries, nullptr);
    if (with_gtk) g_option_context_add_group(context, gtk_get_option_group(FALSE));
    g_option_context_set_help_enabled(context, strict);
    g_option_context_set_ignore_unknown_options(context, !strict);
    return context;
}

// One pass over a copy of the command line. Nothing may be left over but the program's name.
bool parse_pass(int argc, char **argv, ParsedValues *values, bool with_gtk, bool strict, std::string *error) {
    GOptionContext *context = new_context(values, with_gtk, strict);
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
    if (std::isfinite(seconds) && seconds >= 0) return true;
    *error = std::string("--") + name + " needs a number of seconds, 0 or more";
    return false;
}

bool check_replay(const LaunchOptions &options, std::string *error) {
    error->clear();
    if (!std::isfinite(options.replay_speed) || options.replay_speed < 0)
        *error = "--speed needs a number, 0 or more";
    else if (!options.replay_at.empty() && (options.replay_path.empty() || options.snapshot_path.empty()))
        *error = "--at needs --replay and --snapshot";
    else if (!options.record_path.empty() && !options.replay_path.empty())
        *error = "--record and --replay cannot be combined";
    return error->empty();
}

}  // namespace

// A first, lenient pass finds the launch mode without touching GTK; the second checks the whole
// command line with the options of that mode: GTK's own options belong to the window only.
bool parse_launch_options(int argc, char **argv, LaunchOptions *options, std::string *error) {
    ParsedValues first;
    if (!parse_pass(argc, argv, &first, false, false, error)) return false;
    bool headless = first.snapshot != nullptr;
    ParsedValues values;
    if (!parse_pass(argc, argv, &values, !headless, true, error)) return false;
    if (!check_seconds("settle", values.settle, error) || !check_seconds("timeout", values.timeout, error))
        return false;
    options->show_version = values.version;
    options->snapshot_path = values.snapshot != nullptr ? values.snapshot : "";
    options->settle_sec = values.settle;
    options->timeout_sec = values.timeout;
    options->record_path = values.record != nullptr ? values.record : "";
    options->replay_path = values.replay != nullptr ? values.replay : "";
    options->replay_at = values.at != nullptr ? values.at : "";
    options->replay_speed = values.speed;
    if (!check_replay(*options, error)) return false;
    if (headless && options->snapshot_path.empty()) {
        *error = "--snapshot needs a file name, or - for standard output";
        return false;
    }
    return true;
}
