// The window's export: the JSON snapshot of what the monitor knows, written through the snapshot
// library to a file the user picks. Runs on the GTK main thread.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <string>

// "vodazada-snapshot-YYYYMMDD-HHMMSS.json" for the local time of time.
std::string snapshot_default_name(std::chrono::system_clock::time_point time);

// Writes the snapshot of the current picture, taken at time, to path; the records are read under
// the monitor's lock. False with *error set when there is no monitor or the file cannot be
// written.
bool snapshot_export_to(const std::string &path, std::chrono::system_clock::time_point time, std::string *error);

// The export button's "clicked" handler, also run by Ctrl+S: a save dialog with the default name,
// then the export. A failure is logged and shown in a message dialog. window: the main window.
void snapshot_export_on_clicked(GtkButton *button, gpointer window);
