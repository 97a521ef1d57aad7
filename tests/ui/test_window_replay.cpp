// The window's replay under Xvfb: a real window and a monitor on the in-process transport fed
// from a recording. The title names the file and the recorded time shown; space pauses and
// resumes, + and - change the speed; closing the window stops the replay before its end; Ctrl+J
// jumps to any time and the real window shows that time's picture, filled in one go, and says
// when that time lies in a gap of the recording.
#include <gtk/gtk.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "../monitor/monitor_fixture.h"
#include "../recording/participants_recording.h"
#include "launch_options.h"
#include "replay_source.h"
#include "ui.h"
#include "ui_fixture.h"
#include "window_fixture.h"
#include "window_replay.h"

using namespace monitor_test;

namespace {

const int64_t SECOND_NS = 1000000000;

void press(GtkWidget *window, guint keyval, GdkModifierType state = GdkModifierType(0)) {
    GdkEvent *event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
    event->key.keyval = keyval;
    event->key.state = state;
    gtk_widget_event(window, event);
    gdk_event_free(event);
}

class WindowReplayTest : public MonitorTest {
protected:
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

// The whole window fed by the adaptor. Ctrl+J is answered by filling the dialog's entry from an
// idle callback, as a user would type it. Each row the entity tree's store gains is noted with
// the main-loop turn it came in.
class WindowJumpTest : public ui_test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        g_signal_connect(object("entity_tree_store"), "row-inserted", G_CALLBACK(on_row_inserted), this);
    }

    static void on_row_inserted(GtkTreeModel *, GtkTreePath *, GtkTreeIter *, gpointer self) {
        auto *test = static_cast<WindowJumpTest *>(self);
        test->turns_with_inserts.insert(test->turn);
    }

    static gboolean answer_jump(gpointer moment) {
        for (GList *item = gtk_window_list_toplevels(), *list = item; item != nullptr; item = item->next) {
            if (!GTK_IS_DIALOG(item->data) || !gtk_widget_get_visible(GTK_WIDGET(item->data))) continue;
            GtkDialog *dialog = GTK_DIALOG(item->data);
            GList *children = gtk_container_get_children(GTK_CONTAINER(gtk_dialog_get_content_area(dialog)));
            gtk_entry_set_text(GTK_ENTRY(children->data), static_cast<const char *>(moment));
            g_list_free(children);
            gtk_dialog_response(dialog, GTK_RESPONSE_ACCEPT);
            g_list_free(list);
            return G_SOURCE_REMOVE;
        }
        return G_SOURCE_CONTINUE;
    }

    void jump(const char *seconds) {
        g_idle_add(answer_jump, const_cast<char *>(seconds));
        press(GTK_WIDGET(object("window")), GDK_KEY_j, GDK_CONTROL_MASK);
        turns_with_inserts.clear();  // rows of the replay before the jump may come in the dialog's loop
    }

    // Participant rows in the tree (under their host's row), by their key byte.
    std::set<int> participant_rows() {
        std::set<int> ids;
        for (const ui_test::Row &row : ui_test::rows_of(model("entity_tree_store")))
            if (row.depth == 1) ids.insert(std::stoi(row.value.substr(9, 2), nullptr, 16));
        return ids;
    }

    // Runs the main loop, turn by turn, until the tree shows the participants or 10 s passed.
    void run_until_rows(const std::set<int> &expected) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (participant_rows() != expected && std::chrono::steady_clock::now() < deadline) {
            ++turn;
            g_main_context_iteration(nullptr, FALSE);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        EXPECT_EQ(participant_rows(), expected);
    }

    bool alive(int id) {
        std::lock_guard<std::mutex> lock(orrery_monitor_get_instance()->lock);
        bool found = false;
        orrery_monitor_get_instance()->participants.walk([&](DomainParticipantInfo *participant) {
            if (participant->get_entity_key()->value[4] == id) found = participant->is_alive();
        });
        return found;
    }

    uint64_t turn = 0;
    std::set<uint64_t> turns_with_inserts;
};

std::set<int> range(int from, int to) {
    std::set<int> ids;
    for (int id = from; id <= to; ++id) ids.insert(id);
    return ids;
}

TEST_F(WindowJumpTest, AJumpShowsThePictureOfThatTimeInOneGo) {
    ui_test::GtkWarnings warnings;
    LaunchOptions options;
    options.replay_path = dir.path() + "/day.db";
    std::vector<recording_test::ParticipantEvent> events;
    for (int id = 1; id <= 250; ++id) events.push_back({id * SECOND_NS, static_cast<unsigned char>(id), true});
    events.push_back({280 * SECOND_NS, 1, false});
    events.push_back({3600 * SECOND_NS, 255, true});
    recording_test::write_participants_recording(options.replay_path, events);
    recording_test::edit_recording(options.replay_path, "INSERT INTO gaps(from_ns, to_ns, dropped) VALUES(" +
                                                            std::to_string(290 * SECOND_NS) + ", " +
                                                            std::to_string(310 * SECOND_NS) + ", 1234)");
    std::string error;
    auto source = ReplaySource::open(options, &error);
    ASSERT_NE(source, nullptr) << error;
    auto title = [&] { return std::string(gtk_window_get_title(GTK_WINDOW(object("window")))); };
    const std::string incomplete = " — incomplete: 1234 samples dropped here while recording";
    {
        WindowReplay replay(*source, 1, GTK_WINDOW(object("window")));
        jump("300");
        run_until_rows(range(1, 250));
        EXPECT_FALSE(alive(1)) << "it left at 280 s";
        EXPECT_EQ(turns_with_inserts.size(), 1u) << "the tree is filled once, not row by row";
        EXPECT_NE(title().find(incomplete), std::string::npos) << "300 s lies in the gap: " << title();

        jump("100");
        run_until_rows(range(1, 100));
        EXPECT_TRUE(alive(1)) << "alive again before it left";
        EXPECT_EQ(turns_with_inserts.size(), 1u) << "the tree is filled once, not row by row";
        EXPECT_NE(title().find(" — paused"), std::string::npos) << title();
        EXPECT_EQ(title().find(incomplete), std::string::npos) << title();
    }
    EXPECT_EQ(warnings.messages(), std::vector<std::string>{});
}

}  // namespace
