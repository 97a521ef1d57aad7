// The window's export: the button and Ctrl+S open a save dialog whose default name carries the
// date and time, and the file saved holds the document the snapshot library writes for the same
// picture.
#include <chrono>
#include <ctime>
#include <mutex>
#include <regex>

#include <nlohmann/json.hpp>

#include "../monitor/monitor_fixture.h"
#include "snapshot_document.h"
#include "snapshot_export.h"
#include "ui_fixture.h"

using namespace ui_test;
using namespace monitor_test;
using json = nlohmann::ordered_json;

namespace {

// Fixture whose tests read proposed_name_ right after the click or shortcut returns, so they rely
// on the timeout below answering the dialog before that call comes back.
class Export : public UiTest {
protected:
    // Answers the next save dialog once it shows: notes the name it proposes, then saves as
    // file_name in the test's folder, or cancels when file_name is empty.
    void answer_dialog_with(const std::string &file_name) {
        answer_ = file_name;
        // Cleared so that a dialog which never shows leaves it empty, which the Ctrl+S test
        // reports as "no dialog was shown".
        proposed_name_.clear();
        // Polls every 20 ms and passes the fixture itself as the callback's data.
        g_timeout_add(20, answer_when_shown, this);
    }

    // A picture with a QoS clash.
    void inject_clash() {
        inject_participant(make_key(1), "name=talker;");
        inject_participant(make_key(2), "name=listener;");
        settle();
        dds_PublicationBuiltinTopicData offer = publication("chatter", "Text");
        // A best-effort offer meets a reliable request on the same topic and type: the clash that
        // the button test counts as exactly one incompatible_qos finding.
        offer.reliability.kind = dds_BEST_EFFORT_RELIABILITY_QOS;
        dds_SubscriptionBuiltinTopicData request = subscription("chatter", "Text");
        request.reliability.kind = dds_RELIABLE_RELIABILITY_QOS;
        inject_writer(endpoint_key(make_key(1), 1, 0x02), offer);
        inject_reader(endpoint_key(make_key(2), 1, 0x07), request);
        settle();
    }

    // What the snapshot library writes for the picture now.
    json library_document() {
        std::string text;
        // The monitor instance's lock is held for the whole stream, so every piece is written from
        // one state of the picture.
        std::lock_guard<std::mutex> lock(orrery_monitor_get_instance()->lock);
        snapshot_stream(*orrery_monitor_get_instance(), 7, std::chrono::system_clock::now(),
                        [&](const std::string &piece) {
                            text += piece;
                            return true;
                        });
        // Pieces arrive in order and are only joined here; the text is parsed once the stream has
        // ended.
        return json::parse(text);
    }

    std::string answer_;
    std::string proposed_name_;

private:
    static gboolean answer_when_shown(gpointer data) {
        Export *test = static_cast<Export *>(data);
        GList *windows = gtk_window_list_toplevels();
        GtkWidget *dialog = nullptr;
        // Every toplevel is scanned and hidden ones are skipped; if several file choosers are
        // visible, the last one in the list is taken.
        for (GList *item = windows; item != nullptr; item = item->next)
            if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
                dialog = GTK_WIDGET(item->data);
        g_list_free(windows);
        // No visible dialog yet: the source stays scheduled and looks again on the next tick.
        if (dialog == nullptr) return G_SOURCE_CONTINUE;
        GtkFileChooser *chooser = GTK_FILE_CHOOSER(dialog);
        gchar *proposed = gtk_file_chooser_get_current_name(chooser);
        // A null current name is stored as an empty string, so proposed_name_ stays a valid
        // string.
        test->proposed_name_ = proposed != nullptr ? proposed : "";
        g_free(proposed);
        // An empty answer means cancel, and the source is removed either way once a dialog has
        // been answered.
        if (test->answer_.empty()) {
            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
            return G_SOURCE_REMOVE;
        }
        // The name is given as a full path into the test's folder, which is where the test then
        // reads the file.
        gtk_file_chooser_set_current_name(chooser, (test->dir.path() + "/" + test->answer_).c_str());
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
        return G_SOURCE_REMOVE;
    }
};

// Local date as eight digits (year, month, day), matching the date part of the proposed file name.
std::string today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    strftime(text, sizeof text, "%Y%m%d", &local);
    return text;
}

TEST_F(Export, TheButtonSavesTheDocumentTheSnapshotLibraryWritesForThePicture) {
    inject_clash();
    answer_dialog_with("exported.json");
    gtk_button_clicked(GTK_BUTTON(object("btn_export")));

    // Only the date is fixed; the six digits after it are matched as any digits, so the exact time
    // is not checked.
    EXPECT_TRUE(std::regex_match(proposed_name_, std::regex("vodazada-snapshot-" + today() + "-[0-9]{6}\\.json")))
        << proposed_name_;
    json expected = library_document();
    json exported = json::parse(test_support::read_file(dir.path() + "/exported.json"));
    ASSERT_TRUE(exported.contains("time"));
    exported["time"] = expected["time"];  // taken a moment apart
    EXPECT_EQ(exported, expected);
    EXPECT_EQ(exported.at("findings").at("incompatible_qos").size(), 1u);
}

TEST_F(Export, CtrlSOpensTheSameDialogAndCancellingWritesNothing) {
    inject_clash();
    answer_dialog_with("");
    GObject *window = object("window");
    EXPECT_TRUE(gtk_accel_groups_activate(window, GDK_KEY_s, GDK_CONTROL_MASK));
    EXPECT_NE(proposed_name_.find("vodazada-snapshot-"), std::string::npos) << "no dialog was shown";
    // Cancelling must leave nothing under the proposed name: reading that path is expected to give
    // an empty string.
    EXPECT_EQ(test_support::read_file(dir.path() + "/" + proposed_name_), "");
}

TEST_F(Export, AFileThatCannotBeWrittenIsReported) {
    std::string error;
    std::string path = dir.path() + "/missing/domain.json";
    EXPECT_FALSE(snapshot_export_to(path, std::chrono::system_clock::now(), &error));
    // The message joins the path with the system's text for the failure; here the "missing" folder
    // does not exist.
    EXPECT_EQ(error, "Cannot write the snapshot to " + path + ": No such file or directory");
}

}  // namespace
