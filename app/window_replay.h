// The window's replay: the recording fed to the monitor on a thread of its own while the window
// runs. Its title says it is a replay, of which file, and the recorded time shown, and when that
// time lies in a gap of the recording, where samples were dropped while recording. Keys: space
// pauses and resumes, + and - double and halve the speed, Ctrl+J jumps to any time: the
// recording is replayed again from its start as fast as possible up to that time, the window
// shows the result in one go, and the replay pauses there.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <thread>

#include "replay_pace.h"
#include "replay_source.h"

class WindowReplay {
public:
    // Starts the replay at speed and takes over the window's title and keys.
    WindowReplay(const ReplaySource &source, double speed, GtkWindow *window);
    // Stops the replay and waits for its thread.
    ~WindowReplay();
    WindowReplay(const WindowReplay &) = delete;
    WindowReplay &operator=(const WindowReplay &) = delete;

private:
    static gboolean on_key(GtkWidget *widget, GdkEventKey *event, gpointer self);
    static gboolean on_refresh(gpointer self);
    void show_title();
    void ask_jump();
    void replay_until_stopped();

    const ReplaySource &source_;
    GtkWindow *window_;
    std::string base_title_;
    std::string file_name_;
    ReplayPace pace_;
    std::string jump_problem_;
    bool catching_up_ = false;  // the window's changes are held until the jump is caught up
    guint refresh_source_ = 0;
    gulong key_handler_ = 0;
    std::thread thread_;
};
