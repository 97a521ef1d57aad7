// The Data Capture page with real Cyclone DDS writers (capture_writer) on loopback: the monitor
// and its window on the cyclone transport, the writer selected in the entity tree, the page in
// front and its switch on. A slow writer's samples are all shown, newest on top; a 1 kHz writer's
// newest 100 are shown in order when it leaves or the switch goes off, and the samples the page
// dropped are counted as received.
#include <cstring>
#include <string>
#include <vector>

#include "cyclone_fixture.h"
#include "record_lock.h"
#include "ui.h"
#include "ui_adaptor.h"
#include "window_fixture.h"

using namespace e2e;

namespace {

class CapturePageTest : public CycloneMonitorTest {
protected:
    void TearDown() override {
        if (ui != nullptr) {
            gtk_switch_set_active(GTK_SWITCH(object("data_capture_switch")), FALSE);
            RecordLock lock;
            ui->reset_target();
        }
        CycloneMonitorTest::TearDown();
    }

    GObject *object(const char *id) { return gtk_builder_get_object(ui->builder, id); }

    template <typename Condition>
    bool pump_until(Condition condition) {
        for (int round = 0; round < 600; ++round) {
            if (condition()) return true;
            ui_test::paint_frames();
        }
        return false;
    }

    // Starts a writer of count samples on topic and selects it in the entity tree, the capture
    // page in front.
    void select_new_writer(const std::string &topic, const std::string &rate, const std::string &count) {
        spawn("writer of " + topic.substr(topic.find('/') + 1), {CAPTURE_WRITER_EXE, std::to_string(domain_id), topic, rate, count});
        DDS_EntityKey_t key{};
        ASSERT_TRUE(pump_until([&] { return writer_of(topic, &key); })) << "the writer was not discovered";
        ASSERT_TRUE(pump_until([&] { return ui_test::select_entity_row(GTK_TREE_VIEW(object("entity_tree")), key); }));
        GtkNotebook *notebook = GTK_NOTEBOOK(object("detail_notebook"));
        gtk_notebook_set_current_page(notebook,
                                      gtk_notebook_page_num(notebook, GTK_WIDGET(object("detail_info_capture_box"))));
    }

    bool writer_of(const std::string &topic, DDS_EntityKey_t *key) {
        RecordLock lock;
        bool found = false;
        orrery_monitor_get_instance()->writers.walk([&](DataWriterInfo *writer) {
            if (topic == writer->topic_name && writer->is_alive()) {
                *key = *writer->get_entity_key();
                found = true;
            }
        });
        return found;
    }

    std::string status() { return gtk_label_get_text(GTK_LABEL(object("data_capture_status"))); }

    // The number of each shown sample, from its label ("sample <n>"), top to bottom.
    std::vector<int> shown_numbers() {
        const std::string text = ui_test::buffer_text(GTK_TEXT_BUFFER(object("data_capture_buffer")));
        const std::string label = "\n  label: \"sample ";
        std::vector<int> numbers;
        for (size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1))
            numbers.push_back(std::stoi(text.substr(at + label.size())));
        return numbers;
    }

    std::vector<int> descending(int newest, int count) {
        std::vector<int> numbers;
        for (int n = newest; n > newest - count; --n) numbers.push_back(n);
        return numbers;
    }

    UI *ui = nullptr;
};

TEST_F(CapturePageTest, ShowsEverySampleOfASlowWriterAndTheNewestHundredOfAFastOne) {
    ui = UI::get_instance();
    ASSERT_NE(ui, nullptr) << "no display: run under Xvfb";
    orrery_monitor_listener listener{};
    ui_adaptor_get_default_listener(&listener);
    start_monitor(loopback_cyclone_xml(), listener);
    GtkSwitch *capture_switch = GTK_SWITCH(object("data_capture_switch"));
    gtk_switch_set_active(capture_switch, TRUE);

    // 20 samples a second: each poll finds one or two, all shown, newest on top; the status
    // counts what the page took (the capture started after the writer's first samples).
    select_new_writer("capture/slow", "20", "0");
    ASSERT_TRUE(pump_until([&] { return shown_numbers().size() >= 10; })) << status();
    const std::vector<int> slow = shown_numbers();
    EXPECT_EQ(slow, descending(slow.front(), static_cast<int>(slow.size()))) << "none lost or repeated";
    EXPECT_EQ(status(), "Capturing 'capture/slow': " + std::to_string(slow.size()) + " samples received, the newest " +
                            std::to_string(slow.size()) + " shown.");

    // 3,000 samples at 1 kHz, faster than the page shows them, then the writer leaves: the page
    // ends with the newest 100 in order, those that came before the writer left included.
    select_new_writer("capture/fast", "1000", "3000");
    ASSERT_TRUE(pump_until([&] { return !shown_numbers().empty() && shown_numbers().front() == 2999; })) << status();
    EXPECT_EQ(shown_numbers(), descending(2999, 100));

    // A writer that keeps writing at 1 kHz, switched off after some 3 s: the samples taken are
    // shown at once and none after; every sample that came is counted as received, shown or not.
    select_new_writer("capture/stopped", "1000", "0");
    ASSERT_TRUE(pump_until([&] { return shown_numbers().size() == 100; })) << status();
    for (int frames = 0; frames < 30; ++frames) ui_test::paint_frames();
    gtk_switch_set_active(capture_switch, FALSE);
    const std::vector<int> stopped = shown_numbers();
    ui_test::paint_frames();
    EXPECT_EQ(shown_numbers(), stopped);
    ASSERT_EQ(stopped.size(), 100u);
    EXPECT_EQ(stopped, descending(stopped.front(), 100));
    const std::string prefix = "Stopped: ";
    ASSERT_EQ(status().rfind(prefix, 0), 0u) << status();
    EXPECT_GT(std::stoi(status().substr(prefix.size())), 1500) << status();
    EXPECT_NE(status().find("the newest 100 shown."), std::string::npos) << status();
}

}  // namespace
