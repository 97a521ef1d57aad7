// The window's Data Capture page on Cyclone DDS over loopback, the monitor in this process:
// capture_writer's writer selected, the page in front and its switch on, the page shows the
// writer's samples, newest on top. The capture reader goes when the switch goes off, when another
// entity is selected, and when the writer leaves; a writer that announced no type offers its raw
// bytes. A fast writer's newest samples are shown, every one counted. The demo's talker captured
// on screen is saved as screenshots/data_capture.png in the build folder.
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "capture_writer_output.h"
#include "cyclone_fixture.h"
#include "demo_domain.h"
#include "ui.h"
#include "ui_adaptor.h"
#include "window_fixture.h"

using namespace e2e;
using ui_test::pump_until;

namespace {

const std::string kTopic = "capture/readings";

// One sample as the page shows it: its heading line and its top-level "name: value" lines.
struct ShownSample {
    std::string heading;
    std::map<std::string, std::string> fields;
    std::vector<std::string> lines;  // every line under the heading, as shown
};

// The page's text cut into samples, in the order shown: a heading starts at the line's first
// column, the sample's lines are indented.
std::vector<ShownSample> shown_samples(const std::string &text) {
    std::vector<ShownSample> samples;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        if (line[0] != ' ') {
            samples.push_back({line, {}, {}});
            continue;
        }
        if (samples.empty()) continue;
        samples.back().lines.push_back(line);
        const size_t colon = line.find(": ");
        if (line[2] != ' ' && colon != std::string::npos)
            samples.back().fields[line.substr(2, colon - 2)] = line.substr(colon + 2);
    }
    return samples;
}

// The printable characters of a hex dump's lines (between the bars), joined.
std::string dump_characters(const std::vector<std::string> &lines) {
    std::string characters;
    for (const std::string &line : lines) {
        const size_t first = line.find('|'), last = line.rfind('|');
        if (first != std::string::npos && last > first) characters += line.substr(first + 1, last - first - 1);
    }
    return characters;
}

// What capture_writer is started with: its topic, rate in Hz, number of samples (0: for ever)
// and further options.
struct WriterArguments {
    std::string topic = kTopic;
    std::string rate = "20";
    std::string count = "0";
    std::vector<std::string> options = {};
};

class CapturePageTest : public CycloneMonitorTest {
protected:
    void start_window_monitor() {
        ui = UI::get_instance();
        ASSERT_NE(ui, nullptr) << "no display: run under Xvfb";
        orrery_monitor_listener listener{};
        ui_adaptor_get_default_listener(&listener);
        start_monitor(loopback_cyclone_xml(), listener);
    }

    // capture_writer under name; its key as the monitor files it.
    DDS_EntityKey_t start_writer(const std::string &name, const WriterArguments &arguments = {}) {
        std::vector<std::string> argv = {CAPTURE_WRITER_EXE, std::to_string(domain_id), arguments.topic,
                                         arguments.rate, arguments.count};
        argv.insert(argv.end(), arguments.options.begin(), arguments.options.end());
        spawn(name, argv);
        EXPECT_TRUE(wait_until([&] { return !writer_output(name).guid.empty(); })) << name << " printed no GUID";
        return writer_output(name).monitor_key();
    }
    WriterOutput writer_output(const std::string &name) const {
        return read_writer_output(dir.path() + "/" + name + ".out");
    }
    // The writer's last publication-matched count: 1 while the capture reader exists, 0 once
    // it was deleted (-1 before any).
    int matched(const std::string &name) const {
        const std::vector<int> counts = writer_output(name).matched;
        return counts.empty() ? -1 : counts.back();
    }

    GObject *object(const char *id) { return gtk_builder_get_object(ui->builder, id); }
    bool select(const DDS_EntityKey_t &key) {
        return pump_until([&] { return ui_test::select_entity_row(GTK_TREE_VIEW(object("entity_tree")), key); });
    }
    // The page in front, as a click on its tab would.
    void show_page() {
        GtkNotebook *notebook = GTK_NOTEBOOK(object("detail_notebook"));
        gtk_notebook_set_current_page(notebook,
                                      gtk_notebook_page_num(notebook, GTK_WIDGET(object("detail_info_capture_box"))));
    }
    void switch_capture(bool on) { gtk_switch_set_active(GTK_SWITCH(object("data_capture_switch")), on); }
    std::string status() { return gtk_label_get_text(GTK_LABEL(object("data_capture_status"))); }
    bool page_visible() { return gtk_widget_get_visible(GTK_WIDGET(object("detail_info_capture_box"))); }
    std::vector<ShownSample> shown() {
        return shown_samples(
            ui_test::buffer_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(object("data_capture_textview")))));
    }
    // The number of each shown sample, from its label ("sample <n>"), top to bottom.
    std::vector<int> shown_numbers() {
        std::vector<int> numbers;
        for (ShownSample &sample : shown()) {
            const std::string &label = sample.fields["label"];
            const size_t space = label.find(' ');
            if (space != std::string::npos) numbers.push_back(std::atoi(label.c_str() + space + 1));
        }
        return numbers;
    }
    // Selects the writer, puts the page in front, switches on, and waits for samples.
    bool capture_writer_samples(const DDS_EntityKey_t &writer, size_t samples) {
        if (!select(writer)) return false;
        show_page();
        switch_capture(true);
        return pump_until([&] { return shown().size() >= samples; });
    }

    UI *ui = nullptr;
};

// The samples shown are the ones the writer wrote, from that writer, newest first.
void expect_written_samples(std::vector<ShownSample> samples, const WriterOutput &written,
                            const DDS_EntityKey_t &writer) {
    std::map<std::string, nlohmann::json> written_by_label;
    for (const nlohmann::json &sample : written.samples) written_by_label["\"" + sample.value("label", "") + "\""] = sample;
    int previous_number = -1;
    for (auto sample = samples.rbegin(); sample != samples.rend(); ++sample) {
        SCOPED_TRACE(sample->heading);
        EXPECT_NE(sample->heading.find("  writer " + entity_key_text(writer)), std::string::npos);
        const std::string label = sample->fields["label"];
        ASSERT_EQ(written_by_label.count(label), 1u) << "the writer printed no sample labelled " << label;
        const nlohmann::json &values = written_by_label[label];
        EXPECT_EQ(sample->fields["id (key)"], "7");
        EXPECT_EQ(sample->fields["color"], values.value("color", ""));
        EXPECT_EQ(sample->fields["ok"], values.value("ok", false) ? "true" : "false");
        EXPECT_EQ(sample->fields["stamp"], "-9223372036854775808");
        EXPECT_EQ(sample->fields["counter"], "18446744073709551615");
        const int number = std::stoi(label.substr(label.find(' ') + 1));
        EXPECT_GT(number, previous_number) << "a newer sample shown below an older one";
        previous_number = number;
    }
}

TEST_F(CapturePageTest, ThePageShowsTheWritersSamplesAndItsReaderGoesWithTheSwitchAndTheSelection) {
    start_window_monitor();
    const DDS_EntityKey_t writer = start_writer("writer");
    ui_test::GtkWarnings warnings;

    ASSERT_TRUE(capture_writer_samples(writer, 3)) << status();
    EXPECT_EQ(status().rfind("Capturing '" + kTopic + "': ", 0), 0u) << status();
    EXPECT_TRUE(pump_until([&] { return matched("writer") == 1; }));
    expect_written_samples(shown(), writer_output("writer"), writer);

    switch_capture(false);
    EXPECT_TRUE(pump_until([&] { return matched("writer") == 0; })) << "the capture reader outlived the switch";
    EXPECT_EQ(status().rfind("Stopped: ", 0), 0u) << status();
    EXPECT_FALSE(shown().empty()) << "the samples stay shown";

    switch_capture(true);
    ASSERT_TRUE(pump_until([&] { return matched("writer") == 1; })) << "switched on again, no capture";
    DDS_EntityKey_t participant = writer;
    std::memset(participant.value + 12, 0, 4);
    ASSERT_TRUE(select(participant));
    EXPECT_TRUE(pump_until([&] { return matched("writer") == 0; })) << "the capture reader outlived the selection";
    EXPECT_FALSE(page_visible());
    EXPECT_EQ(warnings.messages(), std::vector<std::string>{});
}

// Killed, the writer leaves once its lease ends; the page says so and its reader goes, as the
// probe sees it.
TEST_F(CapturePageTest, AWriterThatLeavesEndsTheCaptureAndItsReader) {
    start_window_monitor();
    start_probe();
    const DDS_EntityKey_t writer = start_writer("leaving");
    ASSERT_TRUE(capture_writer_samples(writer, 1)) << status();
    std::string capture_reader;
    ASSERT_TRUE(wait_until([&] {
        for (const ProbeEntity &entity : probe())
            if (entity.kind == "reader" && entity.alive && entity.fields.count("topic") &&
                entity.fields.at("topic") == kTopic)
                capture_reader = entity_key_text(entity.guid);
        return !capture_reader.empty();
    })) << "the probe did not see the capture reader";

    processes.at("leaving")->kill();
    EXPECT_TRUE(pump_until([&] { return status() == "The writer left the domain: the capture stopped."; }))
        << status();
    EXPECT_TRUE(wait_until([&] {
        for (const ProbeEntity &entity : probe())
            if (entity_key_text(entity.guid) == capture_reader) return !entity.alive;
        return false;
    })) << "the capture reader outlived its writer";
}

TEST_F(CapturePageTest, AWriterWithoutTypeInformationOffersItsRawBytes) {
    start_window_monitor();
    const DDS_EntityKey_t writer = start_writer("untyped", {kTopic, "20", "0", {"--no-type-info"}});
    ASSERT_TRUE(select(writer));
    show_page();
    switch_capture(true);
    GtkWidget *raw_button = GTK_WIDGET(object("data_capture_raw_button"));
    EXPECT_TRUE(pump_until([&] {
        return status() == "no type information from this writer (its DDS implementation did not send any)";
    })) << status();
    ASSERT_TRUE(gtk_widget_get_visible(raw_button));
    EXPECT_EQ(std::string(gtk_button_get_label(GTK_BUTTON(raw_button))), "Show raw bytes");

    gtk_button_clicked(GTK_BUTTON(raw_button));
    ASSERT_TRUE(pump_until([&] { return !shown().empty(); })) << status();
    EXPECT_NE(status().find(" as raw bytes"), std::string::npos) << status();
    EXPECT_FALSE(gtk_widget_get_visible(raw_button));
    const ShownSample newest = shown().front();
    EXPECT_NE(newest.heading.find("  writer " + entity_key_text(writer)), std::string::npos) << newest.heading;
    ASSERT_FALSE(newest.lines.empty());
    EXPECT_EQ(newest.lines[0].rfind("  00000000  ", 0), 0u) << newest.lines[0];
    // The label's characters run on across the dump's lines.
    const std::string characters = dump_characters(newest.lines);
    const size_t label = characters.find("sample ");
    ASSERT_NE(label, std::string::npos) << characters;
    const std::string number = characters.substr(label + 7, characters.find('.', label) - label - 7);
    bool written = false;
    for (const nlohmann::json &sample : writer_output("untyped").samples)
        written = written || sample.value("label", "") == "sample " + number;
    EXPECT_TRUE(written) << "the writer printed no sample labelled 'sample " << number << "'";
}

bool newest_first_without_repeats(const std::vector<int> &numbers) {
    for (size_t i = 1; i < numbers.size(); ++i)
        if (numbers[i] >= numbers[i - 1]) return false;
    return true;
}

// A slow writer's samples are all shown. A writer faster than the page shows keeps the page at
// its newest 100, the last one written among them, and every sample that came counts as
// received, shown or not. The capture reader keeps one sample per instance, so a busy machine
// may lose some of a 1 kHz writer's: the checks allow for it.
TEST_F(CapturePageTest, ASlowWritersSamplesAreAllShownAndAFastWritersNewestHundred) {
    start_window_monitor();
    const DDS_EntityKey_t slow = start_writer("slow", {"capture/slow", "20", "0"});
    ASSERT_TRUE(capture_writer_samples(slow, 10)) << status();
    const std::vector<int> slow_numbers = shown_numbers();
    EXPECT_EQ(slow_numbers.size(), shown().size());
    EXPECT_EQ(slow_numbers.front() - slow_numbers.back() + 1, int(slow_numbers.size())) << "none lost or repeated";
    EXPECT_TRUE(newest_first_without_repeats(slow_numbers));

    // 3,000 samples at 1 kHz, then the writer leaves: the last sample is shown on top.
    const DDS_EntityKey_t fast = start_writer("fast", {"capture/fast", "1000", "3000"});
    ASSERT_TRUE(select(fast));
    ASSERT_TRUE(pump_until([&] { return !shown_numbers().empty() && shown_numbers().front() == 2999; })) << status();
    EXPECT_EQ(shown_numbers().size(), 100u);
    EXPECT_TRUE(newest_first_without_repeats(shown_numbers()));

    // A 1 kHz writer switched off after some 3 s: what was taken stays shown, nothing comes after.
    // The page took a poll's newest 100 once a second, so a count well over 300 means the samples
    // its inbox replaced were counted.
    const DDS_EntityKey_t stopped = start_writer("stopped", {"capture/stopped", "1000", "0"});
    ASSERT_TRUE(select(stopped));
    ASSERT_TRUE(pump_until([&] { return shown_numbers().size() == 100; })) << status();
    for (int frames = 0; frames < 30; ++frames) ui_test::paint_frames();
    switch_capture(false);
    const std::vector<int> frozen = shown_numbers();
    ui_test::paint_frames();
    EXPECT_EQ(shown_numbers(), frozen);
    EXPECT_TRUE(newest_first_without_repeats(frozen));
    const std::string prefix = "Stopped: ";
    ASSERT_EQ(status().rfind(prefix, 0), 0u) << status();
    EXPECT_GT(std::stoi(status().substr(prefix.size())), 500) << status();
    EXPECT_NE(status().find("the newest 100 shown."), std::string::npos) << status();
}

// The talker's "chatter" writer of the demo domain, once the monitor knows it.
bool talker_chatter(DDS_EntityKey_t *key) {
    orrery_monitor *monitor = orrery_monitor_get_instance();
    std::lock_guard<std::mutex> lock(monitor->lock);
    const DataWriterInfo *writer =
        endpoint_on_topic(monitor->writers, "chatter", demo_participant(*monitor, "(/demotalker)"));
    if (writer != nullptr) *key = *writer->get_entity_key();
    return writer != nullptr;
}

TEST_F(CapturePageTest, TheDemoTalkersChatterIsCapturedOnScreen) {
    start_window_monitor();
    spawn("demo", demo_command(VODAZADA_DEMO_EXE, dir, domain_id, 60));
    DDS_EntityKey_t chatter{};
    ASSERT_TRUE(pump_until([&] { return talker_chatter(&chatter); })) << "the talker's chatter writer did not come";
    GtkWidget *window = GTK_WIDGET(object("window"));
    gtk_window_resize(GTK_WINDOW(window), 1280, 900);
    ASSERT_TRUE(capture_writer_samples(chatter, 10)) << status();
    EXPECT_EQ(status().rfind("Capturing 'chatter': ", 0), 0u) << status();
    ShownSample newest = shown().front();
    EXPECT_EQ(newest.fields["data"], "\"hello " + newest.fields["id"] + "\"");

    // The selected row in sight, as the user left it.
    GtkTreeView *tree = GTK_TREE_VIEW(object("entity_tree"));
    GtkTreePath *selected = nullptr;
    gtk_tree_view_get_cursor(tree, &selected, nullptr);
    ASSERT_NE(selected, nullptr);
    gtk_tree_view_scroll_to_cell(tree, selected, nullptr, TRUE, 0.5f, 0.0f);
    gtk_tree_path_free(selected);
    ui_test::paint_frames();
    GdkPixbuf *picture = ui_test::save_window_picture(window, VODAZADA_SCREENSHOT_DIR, "data_capture.png");
    ASSERT_NE(picture, nullptr);
    g_object_unref(picture);
}

}  // namespace
