/*
 * Keeps the window's title in step with a recorder. The constructor saves the title as it was and
 * the recording's base file name. A main-loop timer then rebuilds the title every 500 ms from the
 * recorder's state, until the destructor removes the timer.
 */
#include "window_recording.h"

namespace {

const guint REFRESH_MS = 500;

}  // namespace

WindowRecording::WindowRecording(const Recorder &recorder, GtkWindow *window) : recorder_(recorder), window_(window) {
    gchar *base = g_path_get_basename(recorder.path().c_str());
    file_name_ = base;
    g_free(base);
    base_title_ = gtk_window_get_title(window) != nullptr ? gtk_window_get_title(window) : "";
    refresh_source_ = g_timeout_add(REFRESH_MS, on_refresh, this);
    show_title();
}

WindowRecording::~WindowRecording() { g_source_remove(refresh_source_); }

gboolean WindowRecording::on_refresh(gpointer data) {
    static_cast<WindowRecording *>(data)->show_title();
    return G_SOURCE_CONTINUE;
}

void WindowRecording::show_title() {
    RecorderState state = recorder_.state();
    std::string title = base_title_ + " — recording to " + file_name_;
    if (!state.cannot_store.empty()) title += " — cannot store: " + state.cannot_store;
    if (state.dropped > 0) title += " — " + std::to_string(state.dropped) + " samples dropped";
    const gchar *shown = gtk_window_get_title(window_);
    // The title is set only when its text differs, so a tick with an unchanged state leaves the
    // window alone.
    if (shown == nullptr || title != shown) gtk_window_set_title(window_, title.c_str());
}
