// A picture of the window for a person to look at: a few hosts and participants, a writer whose
// QoS clashes with a reader's, and that reader selected. Saved as screenshots/window.png in the
// build folder.

#include "../monitor/monitor_fixture.h"
#include "ui_fixture.h"

using namespace ui_test;
using namespace monitor_test;

namespace {

// Overwrites the first four key bytes with a.b.c.d and keeps the rest of make_key's key, so
// participants with different numbers can share those four bytes.
DDS_EntityKey_t on_host(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t participant) {
    DDS_EntityKey_t key = make_key(participant);
    key.value[0] = a, key.value[1] = b, key.value[2] = c, key.value[3] = d;
    return key;
}

class Screenshot : public UiTest {};

TEST_F(Screenshot, OfAWindowWithAFaultyWriterAndASelectedReader) {
    DDS_EntityKey_t talker = on_host(192, 168, 1, 10, 1);
    DDS_EntityKey_t listener = on_host(192, 168, 1, 20, 2);
    DDS_EntityKey_t logger = on_host(192, 168, 1, 20, 3);
    DDS_EntityKey_t camera = on_host(10, 0, 0, 7, 4);
    inject_participant(talker, "name=talker;namespace=/demo;");
    inject_participant(listener, "name=listener;namespace=/demo;");
    inject_participant(logger, "name=logger;namespace=/tools;");
    inject_participant(camera, "name=camera;namespace=/robot;");
    settle();

    // A best-effort writer and a reliable reader of the same topic and type give the QoS clash the
    // picture is meant to show.
    dds_PublicationBuiltinTopicData weak = publication("chatter", "std_msgs::msg::String");
    weak.reliability.kind = dds_BEST_EFFORT_RELIABILITY_QOS;
    inject_writer(endpoint_key(talker, 1, 0x02), weak);
    dds_SubscriptionBuiltinTopicData strict = subscription("chatter", "std_msgs::msg::String");
    strict.reliability.kind = dds_RELIABLE_RELIABILITY_QOS;
    inject_reader(endpoint_key(listener, 1, 0x07), strict);
    inject_reader(endpoint_key(logger, 1, 0x07), subscription("rosout", "rcl_interfaces::msg::Log_"));
    inject_writer(endpoint_key(camera, 1, 0x02), publication("image_raw", "sensor_msgs::msg::Image"));
    inject_reader(endpoint_key(camera, 2, 0x07), subscription("camera_info", "sensor_msgs::msg::CameraInfo"));
    settle();
    // Each counter is a pair; the shell tests show {5, 5} drawn as "5 (+ 5)". Here 1200 samples
    // are sent and 1180 received, so the two rows show different totals.
    DDSMonitoring_SimpleDataWriterEntityStatistics sent{};
    sent.sent_sample_count = {1200, 10};
    sent.sent_sample_bytes = {96000, 800};
    inject_writer_statistics(endpoint_key(talker, 1, 0x02), sent);
    DDSMonitoring_SimpleDataReaderEntityStatistics received{};
    received.recv_sample_count = {1180, 10};
    received.recv_sample_bytes = {94400, 800};
    inject_reader_statistics(endpoint_key(listener, 1, 0x07), received);
    settle();

    GtkWidget *window = GTK_WIDGET(object("window"));
    gtk_window_resize(GTK_WINDOW(window), 1280, 900);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(object("cb_show_total")), TRUE);
    select_entity_row(GTK_TREE_VIEW(object("entity_tree")), endpoint_key(listener, 1, 0x07));
    // Twenty rounds of idle work and 20 ms sleeps give about 400 ms for the resize, the selection
    // and the panes to be drawn before the capture.
    for (int frame = 0; frame < 20; ++frame) {
        run_until_idle();
        g_usleep(20000);
    }

    // ASSERT_NE stops the test on a null picture, before the unref is reached.
    GdkPixbuf *picture = save_window_picture(window, VODAZADA_SCREENSHOT_DIR, "window.png");
    ASSERT_NE(picture, nullptr);
    g_object_unref(picture);
}

}  // namespace
