// The "Data Capture" page beside "Details" and "Statistics", shown while a writer or reader is
// selected: its switch captures the samples of that endpoint's topic (capture_session.h) while
// the page is in front, and the text view shows the newest samples, newest on top, each with its
// source time and writer. A line above says what the capture is doing or why nothing comes; when
// the type cannot be had (none announced, the lookup timed out, a type the capture cannot
// decode), a button offers the raw bytes. The capture reader exists
// only while the switch is on, the page is in front and the endpoint is on the domain: turning
// the switch off, another selection, another page or the endpoint leaving deletes it.
// The text view lays out every line put in its buffer (a 1 kHz writer's samples: some 25,000
// lines a second, most of a core). So new samples go into the buffer a few at a time, from an idle
// callback below the view's own layout work, keeping each step of the main loop short; and while
// a writer outruns the page (every poll finds the inbox full), the page takes its newest samples
// once a second instead of ten times.
// Runs on the GTK main thread only; the callers hold the monitor's lock while records are read.
#pragma once

#include <gtk/gtk.h>

#include <deque>
#include <memory>
#include <string>

#include "capture_session.h"
#include "data_reader_info.h"
#include "data_writer_info.h"

class DataCapturePage {
public:
    // The switch and the text view's buffer are the detail panel's; the page's other widgets
    // are looked up (std::runtime_error naming the first one missing).
    DataCapturePage(GtkBuilder *builder, GtkSwitch *capture_switch, GtkTextBuffer *buffer);
    ~DataCapturePage();
    DataCapturePage(const DataCapturePage &) = delete;
    DataCapturePage &operator=(const DataCapturePage &) = delete;

    // The endpoint was selected: the page shows, with its topic, and an earlier capture ends.
    void show(const DataWriterInfo &writer);
    void show(const DataReaderInfo &reader);
    // The selected endpoint changed: one that left ends the capture.
    void follow(const EntityInfo &endpoint);
    // Nothing or something else is selected: the page hides and the capture ends.
    void clear();

private:
    void select(const EntityInfo &endpoint, bool is_writer, const char *topic_name);
    void update_capture();
    void restart();
    void start();
    void stop();
    void finish(dds_CaptureState state, const std::string &reason);
    guint poll();
    void schedule_poll(guint interval_ms);
    void show_samples(const std::vector<capture::CapturedSample> &samples);
    void show_next_samples();
    void show_unshown_samples();
    void clear_samples();
    std::string status_text() const;
    void show_status();
    static void on_switch_active(GObject *, GParamSpec *, gpointer page);
    static void on_page_switched(GObject *, GParamSpec *, gpointer page);
    static void on_raw_clicked(GtkButton *, gpointer page);
    static gboolean on_poll(gpointer page);
    static gboolean on_show_next(gpointer page);

    GtkNotebook *notebook_;
    GtkWidget *page_;
    GtkSwitch *switch_;
    GtkTextBuffer *buffer_;
    GtkLabel *status_;
    GtkWidget *raw_button_;

    bool has_target_ = false;
    DDS_EntityKey_t key_{};
    bool is_writer_ = true;
    std::string topic_;
    bool left_ = false;      // the endpoint left the domain
    bool finished_ = false;  // the capture ended by itself: no new one until something changes
    dds_CaptureMode mode_ = dds_CAPTURE_DECODED;

    std::unique_ptr<capture::CaptureSession> session_;
    guint poll_source_ = 0;
    guint poll_interval_ms_ = 0;
    std::deque<capture::CapturedSample> unshown_;  // taken, not yet in the buffer; oldest first
    guint show_source_ = 0;
    dds_CaptureState state_ = dds_CAPTURE_STARTING;
    std::string reason_;
    capture::TypePtr type_;
    std::string type_error_;
    uint64_t received_ = 0;
    std::deque<int> shown_lines_;  // lines of each shown sample, newest first
};
