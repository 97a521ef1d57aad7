// The window while recording: its title says so and names the file, then says when samples
// cannot be stored (a full disk: they wait in the recorder's queue) and how many were dropped.
// The recorder's state is read on a timer of the main loop.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "recorder.h"

class WindowRecording {
public:
    // Takes over the window's title for as long as it lives.
    WindowRecording(const Recorder &recorder, GtkWindow *window);
    ~WindowRecording();
    WindowRecording(const WindowRecording &) = delete;
    WindowRecording &operator=(const WindowRecording &) = delete;

private:
    static gboolean on_refresh(gpointer self);
    void show_title();

    const Recorder &recorder_;
    GtkWindow *window_;
    std::string base_title_;
    std::string file_name_;
    guint refresh_source_ = 0;
};
