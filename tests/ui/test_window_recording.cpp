// The window while recording, under Xvfb: a real window and a recorder on a real small disk. The
// title names the recording; once the disk is full it says that samples cannot be stored and how
// many were dropped, and once the disk has room again only the count stays.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <string>

#include <norvadds/dds_monitoring.h>

#include "recorder.h"
#include "small_disk.h"
#include "test_support.h"
#include "ui.h"
#include "window_recording.h"

namespace {

// Runs the main loop until condition holds, for 20 s at most.
bool spin_until(const std::function<bool()> &condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return true;
}

TEST(WindowRecording, TheTitleSaysWhenSamplesCannotBeStoredAndHowManyWereDropped) {
    ASSERT_TRUE(init_gtk()) << "no display: run under Xvfb";
    test_support::TempDir dir;
    std::string why;
    auto disk = test_support::SmallDisk::mount(dir.path() + "/disk", 512 * 1024, &why);
    if (disk == nullptr) GTEST_SKIP() << why;
    RecorderSettings settings;
    settings.queue_capacity = 20;
    settings.batch_max = 5;
    settings.commit_interval = std::chrono::milliseconds(20);
    std::string error;
    auto recorder = Recorder::create(disk->folder() + "/night.db", {}, settings, &error);
    ASSERT_NE(recorder, nullptr) << error;
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Monitor");
    gtk_widget_show(window);
    auto title = [&] { return std::string(gtk_window_get_title(GTK_WINDOW(window))); };
    {
        WindowRecording recording(*recorder, GTK_WINDOW(window));
        EXPECT_EQ(title(), "Monitor — recording to night.db");

        disk->fill();
        DDSMonitoring_SimpleDataWriterEntityStatistics statistics{};
        const unsigned char key[16] = {1};
        EXPECT_TRUE(spin_until([&] {
            recorder->add(dds_DATAWRITER_STATISTICS_READER, &statistics, key);
            return recorder->state().dropped >= 10;
        }));
        const std::string dropped = std::to_string(recorder->state().dropped) + " samples dropped";
        EXPECT_TRUE(spin_until([&] {
            return title() == "Monitor — recording to night.db — cannot store: database or disk is full — " + dropped;
        })) << title();

        disk->free_space();
        EXPECT_TRUE(spin_until([&] { return title() == "Monitor — recording to night.db — " + dropped; })) << title();
    }
    gtk_widget_destroy(window);
}

}  // namespace
