// The window's replay under Xvfb: a real window and a monitor on the in-process transport fed
// from a recording. The title names the file and the recorded time shown; space pauses and
// resumes, + and - change the speed; closing the window stops the replay before its end.
#include <gtk/gtk.h>

#include <chrono>
#include <string>

#include "../monitor/monitor_fixture.h"
#include "../recording/participants_recording.h"
#include "launch_options.h"
#include "replay_source.h"
#include "ui.h"
#include "window_fixture.h"
#include "window_replay.h"

using namespace monitor_test;

namespace {

const int64_t SECOND_NS = 1000000000;

class WindowReplayTest : public MonitorTest {
protected:
    void press(GtkWidget *window, guint keyval) {
        GdkEvent *event = gdk_event_new(GDK_KEY_PRESS);
        event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
        event->key.keyval = keyval;
        gtk_widget_event(window, event);
        gdk_event_free(event);
    }

    size_t participants() {
        std::lock_guard<std::mutex> lock(monitor()->lock);
        size_t count = 0;
        monitor()->participants.walk([&](DomainParticipantInfo *) { ++count; });
        return count;
    }
};

TEST_F(WindowReplayTest, TheTitleFollowsTheReplayAndTheKeysPauseAndChangeItsSpeed) {
    ASSERT_TRUE(init_gtk()) << "no display: run under Xvfb";
    LaunchOptions options;
    options.replay_path = dir.path() + "/night.db";
    recording_test::write_participants_recording(
        options.replay_path, {{0, 1, true}, {SECOND_NS / 10, 2, true}, {3600 * SECOND_NS, 3, true}});
    std::string error;
    auto source = ReplaySource::open(options, &error);
    ASSERT_NE(source, nullptr) << error;
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Monitor");
    gtk_widget_show(window);
    auto title = [&] { return std::string(gtk_window_get_title(GTK_WINDOW(window))); };
    {
        WindowReplay replay(*source, 1, GTK_WINDOW(window));
        EXPECT_EQ(title().rfind("Monitor — replay of night.db — ", 0), 0u) << title();
        EXPECT_NE(title().find(" — ×1"), std::string::npos) << title();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (participants() < 2 && std::chrono::steady_clock::now() < deadline) ui_test::run_until_idle();
        EXPECT_EQ(participants(), 2u) << "the first two, at their pace";

        press(window, GDK_KEY_space);
        EXPECT_NE(title().find(" — paused"), std::string::npos) << title();
        press(window, GDK_KEY_space);
        press(window, GDK_KEY_plus);
        press(window, GDK_KEY_plus);
        EXPECT_NE(title().find(" — ×4"), std::string::npos) << title();
        press(window, GDK_KEY_minus);
        EXPECT_NE(title().find(" — ×2"), std::string::npos) << title();
    }
    flush();
    EXPECT_EQ(participants(), 2u) << "the one an hour later never came: the replay stopped with the window";
    gtk_widget_destroy(window);
}

}  // namespace
