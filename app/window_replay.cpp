#include "window_replay.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "orrery_monitor.h"
#include "record_sweep.h"
#include "replay_moment.h"
#include "replayer.h"
#include "ui_adaptor.h"

namespace {

const guint REFRESH_MS = 250;
const double SPEED_MIN = 1.0 / 64, SPEED_MAX = 1024;

// The recorded moment as local date and time.
std::string clock_text(int64_t time_ns) {
    time_t seconds = static_cast<time_t>(time_ns / 1000000000);
    struct tm local {};
    localtime_r(&seconds, &local);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

}  // namespace

WindowReplay::WindowReplay(const ReplaySource &source, double speed, GtkWindow *window)
    : source_(source), window_(window), pace_(speed) {
    gchar *base = g_path_get_basename(source.file().path().c_str());
    file_name_ = base;
    g_free(base);
    base_title_ = gtk_window_get_title(window) != nullptr ? gtk_window_get_title(window) : "";
    key_handler_ = g_signal_connect(window, "key-press-event", G_CALLBACK(on_key), this);
    refresh_source_ = g_timeout_add(REFRESH_MS, on_refresh, this);
    show_title();
    thread_ = std::thread([this] { replay_until_stopped(); });
}

WindowReplay::~WindowReplay() {
    pace_.stop();
    thread_.join();
    if (catching_up_) ui_adaptor_release_changes();
    g_source_remove(refresh_source_);
    g_signal_handler_disconnect(window_, key_handler_);
}

// The replay's thread: the recording to its end or to a jump; after each jump, every record
// leaves the monitor and the recording is replayed again from its start.
void WindowReplay::replay_until_stopped() {
    auto play = [this] {
        ReplayedMoment shown;
        std::string error;
        source_.play(&pace_, &shown, &error);
    };
    play();
    while (pace_.wait_for_jump()) {
        if (orrery_monitor *monitor = orrery_monitor_get_instance()) clear_records(monitor);
        play();
    }
}

// Also shows a jump's result once the replay has caught up with it.
gboolean WindowReplay::on_refresh(gpointer data) {
    auto *self = static_cast<WindowReplay *>(data);
    if (self->catching_up_ && !self->pace_.catching_up()) {
        self->catching_up_ = false;
        ui_adaptor_release_changes();
    }
    self->show_title();
    return G_SOURCE_CONTINUE;
}

void WindowReplay::show_title() {
    std::string title = base_title_ + " — replay of " + file_name_ + " — " +
                        clock_text(source_.file().clock_ns(pace_.position_ns()));
    char speed[32];
    snprintf(speed, sizeof speed, " — ×%g", pace_.speed());
    title += pace_.paused() ? " — paused" : speed;
    if (const RecordingGap *gap = source_.file().gap_at(pace_.position_ns()))
        title += " — incomplete: " + std::to_string(gap->dropped) + " samples dropped here while recording";
    if (!jump_problem_.empty()) title += " — " + jump_problem_;
    gtk_window_set_title(window_, title.c_str());
}

// Space, + and - change the pace; Ctrl+J asks for a time to jump to. Other keys go on to the
// views.
gboolean WindowReplay::on_key(GtkWidget *, GdkEventKey *event, gpointer data) {
    auto *self = static_cast<WindowReplay *>(data);
    ReplayPace &pace = self->pace_;
    switch (event->keyval) {
        case GDK_KEY_space: pace.set_paused(!pace.paused()); break;
        case GDK_KEY_plus:
        case GDK_KEY_KP_Add: pace.set_speed(std::min(pace.speed() * 2, SPEED_MAX)); break;
        case GDK_KEY_minus:
        case GDK_KEY_KP_Subtract: pace.set_speed(std::max(pace.speed() / 2, SPEED_MIN)); break;
        case GDK_KEY_j:
            if ((event->state & GDK_CONTROL_MASK) == 0) return FALSE;
            self->ask_jump();
            break;
        default: return FALSE;
    }
    self->show_title();
    return TRUE;
}

// Any time of the recording: seconds from the start or a clock time, as --at takes it. The
// window's records stay as they are until the replay has caught up with it.
void WindowReplay::ask_jump() {
    GtkWidget *dialog = gtk_dialog_new_with_buttons("Jump to", window_, GTK_DIALOG_MODAL, "_Cancel",
                                                    GTK_RESPONSE_CANCEL, "_Jump", GTK_RESPONSE_ACCEPT, nullptr);
    GtkWidget *entry = gtk_entry_new();
    gtk_entry_set_placeholder_text(GTK_ENTRY(entry), "seconds from the start, or HH:MM[:SS]");
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), entry);
    gtk_widget_show_all(dialog);
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        int64_t at_ns = 0;
        jump_problem_.clear();
        if (resolve_replay_moment(gtk_entry_get_text(GTK_ENTRY(entry)), source_.file().start_time_ns(), &at_ns,
                                  &jump_problem_)) {
            ui_adaptor_hold_changes();
            catching_up_ = true;
            pace_.jump_to(at_ns);
        }
    }
    gtk_widget_destroy(dialog);
}
