/*
 * Exports the monitor's current picture to a snapshot file that the user picks in a GTK save
 * dialog. The click handler proposes a name built from the local time and runs the modal dialog.
 * snapshot_export_to then opens the file, streams the snapshot under RecordLock, and closes the
 * file. Any failure message is logged and shown in a modal error dialog.
 */
#include "snapshot_export.h"

#include <ctime>

#include "orrery_config.h"
#include "orrery_log.h"
#include "orrery_logger.h"
#include "orrery_monitor.h"
#include "record_lock.h"
#include "snapshot_document.h"
#include "snapshot_output.h"

namespace {

// The file the user chose, or empty when the dialog was cancelled.
std::string choose_file(GtkWindow *window, const std::string &default_name) {
    GtkWidget *dialog = gtk_file_chooser_dialog_new("Export snapshot", window, GTK_FILE_CHOOSER_ACTION_SAVE,
                                                    "_Cancel", GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT,
                                                    nullptr);
    GtkFileChooser *chooser = GTK_FILE_CHOOSER(dialog);
    // GTK asks before replacing an existing file, so an accepted path may be overwritten without
    // further checks here.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, default_name.c_str());
    std::string path;
    // gtk_dialog_run blocks in a nested main loop until a response; Cancel or closing the dialog
    // leaves path empty.
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        gchar *chosen = gtk_file_chooser_get_filename(chooser);
        if (chosen != nullptr) path = chosen;
        g_free(chosen);
    }
    gtk_widget_destroy(dialog);
    return path;
}

void show_failure(GtkWindow *window, const std::string &error) {
    ORRERY_LOG_WRITE(ORRERY_LOG.load(), ORRERY_LOG_ERROR, "UI %s", error.c_str());
    GtkWidget *message = gtk_message_dialog_new(window, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE,
                                                "%s", error.c_str());
    gtk_dialog_run(GTK_DIALOG(message));
    gtk_widget_destroy(message);
}

}  // namespace

std::string snapshot_default_name(std::chrono::system_clock::time_point time) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    // localtime_r is the reentrant form, so the name follows the local time zone.
    localtime_r(&seconds, &local);
    char name[64];
    strftime(name, sizeof name, "vodazada-snapshot-%Y%m%d-%H%M%S.json", &local);
    return name;
}

bool snapshot_export_to(const std::string &path, std::chrono::system_clock::time_point time, std::string *error) {
    orrery_monitor *monitor = orrery_monitor_get_instance();
    orrery_config *config = ORRERY_CONFIG.load();
    // Both are checked before snapshot_open, so no file is created when the monitor is not
    // running.
    if (monitor == nullptr || config == nullptr) {
        *error = "Cannot export a snapshot: the monitor is not running";
        return false;
    }
    int fd = snapshot_open(path, error);
    if (fd < 0) return false;
    bool written;
    {
        // The lock covers only the streaming, and it is released before the file is closed.
        RecordLock lock;
        written = snapshot_stream(*monitor, config->domain_id, time, snapshot_sink(fd, path, error));
    }
    // snapshot_close is called before written is tested, so the descriptor is closed even when
    // streaming failed; the result is false if either step failed.
    return snapshot_close(fd, path, error) && written;
}

void snapshot_export_on_clicked(GtkButton *, gpointer window) {
    // The name's time is read before the dialog and the snapshot's time after it, so the two can
    // differ by as long as the user takes.
    std::string path = choose_file(GTK_WINDOW(window), snapshot_default_name(std::chrono::system_clock::now()));
    if (path.empty()) return;
    std::string error;
    if (!snapshot_export_to(path, std::chrono::system_clock::now(), &error)) show_failure(GTK_WINDOW(window), error);
}
