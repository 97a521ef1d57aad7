/*
 * Runs a capture session for the selected writer or reader only when the switch is on, this page
 * is in front, the endpoint is present and the last capture did not end by itself; update_capture
 * weighs these after every change. A GLib timeout polls the session and appends what it takes to
 * the unshown queue, which is capped at kKeptSamples. A low-priority idle source then moves that
 * queue into the text buffer ten samples at a time, newest on top. Per-sample line counts let the
 * oldest text be cut. Before deleting the session, stop takes what it still holds and flushes the
 * queue into the buffer.
 */
#include "data_capture_page.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <iterator>

#include "builder_objects.h"
#include "captured_text.h"

namespace {

const guint POLL_INTERVAL_MS = 100;  // the page redraws at most ten times a second
// Faster writers than this are polled once a second (SLOW_POLL_INTERVAL_MS): of each second's
// samples the newest kKeptSamples are shown.
const unsigned SHOWN_PER_SECOND = 100;
// poll() picks this interval when a poll's arrivals exceed SHOWN_PER_SECOND per second of the
// interval just polled.
const guint SLOW_POLL_INTERVAL_MS = 1000;
// Samples put in the buffer per idle call: some 250 lines, a few milliseconds of layout.
const size_t SAMPLES_PER_STEP = 10;

// Looks up an object of the given type and takes its own reference, which the destructor releases;
// the message passed to builder_object names the id that was looked up.
template <typename Widget>
Widget *page_widget(GtkBuilder *builder, const char *id, GType type) {
    std::string message = std::string("Cannot get data capture object ") + id;
    return reinterpret_cast<Widget *>(g_object_ref(builder_object(builder, id, type, message.c_str())));
}

// A zero separation (0 s and 0 ns) adds nothing to the status; otherwise %g prints it in seconds,
// so 0 s and 500,000,000 ns reads "every 0.5 s".
std::string separation_text(const dds_Duration_t &separation) {
    if (separation.sec == 0 && separation.nanosec == 0) return "";
    char text[64];
    std::snprintf(text, sizeof text, ", at most one sample per instance every %g s",
                  separation.sec + separation.nanosec / 1e9);
    return text;
}

}  // namespace

// Every widget is referenced here and unreferenced in the destructor; the three handlers get this
// page as user data, which is how the destructor later finds and disconnects them.
DataCapturePage::DataCapturePage(GtkBuilder *builder, GtkSwitch *capture_switch, GtkTextBuffer *buffer)
    : notebook_(page_widget<GtkNotebook>(builder, "detail_notebook", GTK_TYPE_NOTEBOOK)),
      page_(page_widget<GtkWidget>(builder, "detail_info_capture_box", GTK_TYPE_WIDGET)),
      switch_(GTK_SWITCH(g_object_ref(capture_switch))),
      buffer_(GTK_TEXT_BUFFER(g_object_ref(buffer))),
      status_(page_widget<GtkLabel>(builder, "data_capture_status", GTK_TYPE_LABEL)),
      raw_button_(page_widget<GtkWidget>(builder, "data_capture_raw_button", GTK_TYPE_BUTTON)) {
    g_signal_connect(switch_, "notify::active", G_CALLBACK(on_switch_active), this);
    g_signal_connect(notebook_, "notify::page", G_CALLBACK(on_page_switched), this);
    g_signal_connect(raw_button_, "clicked", G_CALLBACK(on_raw_clicked), this);
}

// stop() runs first, while the buffer is still referenced, because it flushes unshown samples into
// it and removes the timeout and idle sources that would otherwise call into a deleted page.
DataCapturePage::~DataCapturePage() {
    stop();
    g_signal_handlers_disconnect_by_data(switch_, this);
    g_signal_handlers_disconnect_by_data(notebook_, this);
    g_signal_handlers_disconnect_by_data(raw_button_, this);
    for (gpointer object : {gpointer(notebook_), gpointer(page_), gpointer(switch_), gpointer(buffer_),
                            gpointer(status_), gpointer(raw_button_)})
        g_object_unref(object);
}

void DataCapturePage::show(const DataWriterInfo &writer) { select(writer, true, writer.topic_name); }
void DataCapturePage::show(const DataReaderInfo &reader) { select(reader, false, reader.topic_name); }

// Selecting the same endpoint again (same key, same writer or reader side) only follows its
// presence, keeping the running capture and its samples. Any other endpoint stops the old session,
// empties the buffer and starts over in decoded mode.
void DataCapturePage::select(const EntityInfo &endpoint, bool is_writer, const char *topic_name) {
    const DDS_EntityKey_t &key = *endpoint.get_entity_key();
    if (has_target_ && is_writer == is_writer_ && EntityKeyEqual()(key, key_)) {
        follow(endpoint);
        return;
    }
    stop();
    clear_samples();
    has_target_ = true;
    key_ = key;
    is_writer_ = is_writer;
    topic_ = topic_name != nullptr ? topic_name : "";
    left_ = !endpoint.is_alive();
    mode_ = dds_CAPTURE_DECODED;
    finished_ = false;
    gtk_widget_show(page_);
    update_capture();
    show_status();
}

void DataCapturePage::follow(const EntityInfo &endpoint) {
    // left_ holds !is_alive(), so this returns when presence is unchanged. A change clears
    // finished_, so an endpoint that comes back can be captured again, and one that left stops the
    // session through update_capture.
    if (endpoint.is_alive() != left_) return;
    left_ = !endpoint.is_alive();
    finished_ = false;
    update_capture();
    show_status();
}

void DataCapturePage::clear() {
    stop();
    has_target_ = false;
    clear_samples();
    gtk_widget_hide(page_);
}

// The capture runs while the switch is on, the page in front and the endpoint present, until it
// ends by itself (no type, a failure): then it waits for one of those to change.
void DataCapturePage::update_capture() {
    // The page counts as in front only when the notebook's current page is this page's own widget.
    bool in_front = gtk_notebook_get_nth_page(notebook_, gtk_notebook_get_current_page(notebook_)) == page_;
    bool wanted = has_target_ && !left_ && gtk_switch_get_active(switch_) && in_front;
    // finished_ keeps an ended capture from starting again on every call; only select, follow and
    // restart clear it.
    if (wanted && session_ == nullptr && !finished_) start();
    if (!wanted && session_ != nullptr) stop();
}

// Called by the switch, page and raw-button handlers: each gives an ended capture another try.
void DataCapturePage::restart() {
    finished_ = false;
    update_capture();
    show_status();
}

void DataCapturePage::start() {
    // State, reason and type are reset before anything can fail, so nothing from an earlier
    // session shows in the status.
    state_ = dds_CAPTURE_STARTING;
    reason_.clear();
    type_ = nullptr;
    type_error_.clear();
    dds_DomainParticipant *participant = capture::monitor_participant();
    // Without a participant no session is made. finish records the failure and sets finished_, so
    // update_capture does not retry until something changes.
    if (participant == nullptr) {
        finish(dds_CAPTURE_FAILED, "the monitor has no DDS participant");
        return;
    }
    session_ = std::make_unique<capture::CaptureSession>(participant, capture::capture_target(key_, is_writer_, mode_),
                                                         nullptr);
    // poll() compares its arrivals against the interval stored here to choose the next one.
    schedule_poll(POLL_INTERVAL_MS);
}

void DataCapturePage::schedule_poll(guint interval_ms) {
    // Removing the earlier source keeps at most one poll timeout per page.
    if (poll_source_ != 0) g_source_remove(poll_source_);
    poll_interval_ms_ = interval_ms;
    poll_source_ = g_timeout_add(interval_ms, on_poll, this);
}

// The samples that arrived before the stop are shown at once.
void DataCapturePage::stop() {
    if (poll_source_ != 0) g_source_remove(poll_source_);
    poll_source_ = 0;
    // A last take before the session is deleted keeps the samples and the final state it already
    // holds, and keeps received_ right.
    if (session_ != nullptr) poll();
    session_.reset();
    show_unshown_samples();
}

// stop() comes first because its final poll can overwrite state_ and reason_; the state and reason
// given here then win.
void DataCapturePage::finish(dds_CaptureState state, const std::string &reason) {
    stop();
    state_ = state;
    reason_ = reason;
    finished_ = true;
}

// Returns the interval for the next poll: slower while the writer outruns what the page shows.
guint DataCapturePage::poll() {
    // State, reason and type change only when the session reports a change, so otherwise the last
    // ones stay.
    capture::CaptureNews news = session_->take();
    if (news.state_changed) {
        state_ = news.state;
        reason_ = news.reason;
        type_ = news.type;
        type_error_ = news.type_error;
    }
    // Samples the inbox replaced by newer ones before this take were received all the same.
    const uint64_t arrived = news.samples.size() + news.dropped;
    received_ += arrived;
    unshown_.insert(unshown_.end(), std::make_move_iterator(news.samples.begin()),
                    std::make_move_iterator(news.samples.end()));
    while (unshown_.size() > capture::CaptureSession::kKeptSamples) unshown_.pop_front();
    // One idle source at a time: on_show_next clears show_source_ once the queue is empty, so the
    // next poll can add another.
    if (!unshown_.empty() && show_source_ == 0)
        show_source_ = g_idle_add_full(G_PRIORITY_LOW, on_show_next, this, nullptr);
    if (news.state_changed || !news.samples.empty()) show_status();
    // At a 100 ms interval the limit is 100 × 100 = 10,000: 11 arrivals give 11,000 and switch to
    // polling once a second. At 1000 ms it takes more than 100 arrivals to stay slow.
    return arrived * 1000 > uint64_t(SHOWN_PER_SECOND) * poll_interval_ms_ ? SLOW_POLL_INTERVAL_MS : POLL_INTERVAL_MS;
}

// The oldest unshown samples, a step's worth, go into the buffer; the view lays them out (at a
// higher priority than this idle callback) before the next step.
void DataCapturePage::show_next_samples() {
    // The oldest leave the queue first, at most SAMPLES_PER_STEP at a time, so 25 waiting samples
    // go in as 10, 10 and 5.
    const size_t count = std::min(SAMPLES_PER_STEP, unshown_.size());
    std::vector<capture::CapturedSample> step(std::make_move_iterator(unshown_.begin()),
                                              std::make_move_iterator(unshown_.begin() + count));
    unshown_.erase(unshown_.begin(), unshown_.begin() + count);
    show_samples(step);
    show_status();
}

void DataCapturePage::show_unshown_samples() {
    // The idle source is removed first; everything left goes in at once, so a later step would
    // find no work.
    if (show_source_ != 0) g_source_remove(show_source_);
    show_source_ = 0;
    std::vector<capture::CapturedSample> rest(std::make_move_iterator(unshown_.begin()),
                                              std::make_move_iterator(unshown_.end()));
    unshown_.clear();
    if (!rest.empty()) show_samples(rest);
}

// The new samples go on top, newest first; the oldest shown beyond the newest kept go.
void DataCapturePage::show_samples(const std::vector<capture::CapturedSample> &samples) {
    // Raw mode passes no type to sample_page_lines even when one was read.
    const capture::CaptureType *type = mode_ == dds_CAPTURE_RAW ? nullptr : type_.get();
    std::string text;
    std::deque<int> new_lines;
    // Walking the batch from newest to oldest builds one text that, inserted at the buffer's
    // start, keeps the newest on top. new_lines records each sample's line count in the same
    // order.
    for (auto sample = samples.rbegin(); sample != samples.rend(); ++sample) {
        std::vector<std::string> lines = capture::sample_page_lines(*sample, type);
        for (const std::string &line : lines) text += line + "\n";
        new_lines.push_back(static_cast<int>(lines.size()));
    }
    GtkTextIter start;
    gtk_text_buffer_get_start_iter(buffer_, &start);
    gtk_text_buffer_insert(buffer_, &start, text.data(), static_cast<gint>(text.size()));
    // Prepending keeps shown_lines_ in the buffer's own order, newest first.
    shown_lines_.insert(shown_lines_.begin(), new_lines.begin(), new_lines.end());
    int kept_lines = 0;
    size_t kept = 0;
    // Adds up the lines of the newest kKeptSamples shown samples; when every shown sample fits,
    // nothing is cut.
    for (; kept < shown_lines_.size() && kept < capture::CaptureSession::kKeptSamples; ++kept)
        kept_lines += shown_lines_[kept];
    if (kept == shown_lines_.size()) return;
    shown_lines_.resize(kept);
    GtkTextIter cut, end;
    gtk_text_buffer_get_iter_at_line(buffer_, &cut, kept_lines);
    gtk_text_buffer_get_end_iter(buffer_, &end);
    gtk_text_buffer_delete(buffer_, &cut, &end);
}

// Also resets received_, so the status counts from zero for the next endpoint.
void DataCapturePage::clear_samples() {
    if (show_source_ != 0) g_source_remove(show_source_);
    show_source_ = 0;
    unshown_.clear();
    gtk_text_buffer_set_text(buffer_, "", 0);
    shown_lines_.clear();
    received_ = 0;
}

// Cases are tried in order (no target, endpoint left, capture ended, no session, not yet reading,
// reading), and the first that holds picks the text.
std::string DataCapturePage::status_text() const {
    const char *endpoint = is_writer_ ? "writer" : "reader";
    std::string shown = std::to_string(received_) + " samples received, the newest " +
                        std::to_string(shown_lines_.size()) + " shown";
    if (!has_target_) return "";
    if (left_) return std::string("The ") + endpoint + " left the domain: the capture stopped.";
    if (finished_) return capture::state_explanation(state_, reason_, is_writer_);
    if (session_ == nullptr) {
        if (received_ > 0) return "Stopped: " + shown + ".";
        return "Switch on to capture the samples of '" + topic_ +
               "'. While it runs, a capture reader joins the domain: peers see it as a subscriber.";
    }
    // While starting, or after any state other than reading, the capture module's explanation is
    // shown.
    if (state_ != dds_CAPTURE_READING) return capture::state_explanation(state_, reason_, is_writer_);
    if (received_ == 0) return "no sample yet";
    std::string text = "Capturing '" + topic_ + "': " + shown;
    if (mode_ == dds_CAPTURE_RAW) text += " as raw bytes";
    if (mode_ == dds_CAPTURE_DECODED && type_ == nullptr)
        text += " as raw bytes (the type could not be read: " + type_error_ + ")";
    // The separation comes from the same capture_target call start() uses, with the current key,
    // side and mode.
    return text + separation_text(capture::capture_target(key_, is_writer_, mode_).minimum_separation) + ".";
}

void DataCapturePage::show_status() {
    gtk_label_set_text(status_, status_text().c_str());
    // The bytes can be read whenever the type could not: no type information, a lookup that
    // timed out, a type the capture cannot decode.
    bool offer_raw = finished_ && mode_ == dds_CAPTURE_DECODED &&
                     (state_ == dds_CAPTURE_NO_TYPE_INFORMATION || state_ == dds_CAPTURE_TYPE_LOOKUP_TIMED_OUT ||
                      state_ == dds_CAPTURE_FAILED);
    gtk_widget_set_visible(raw_button_, offer_raw);
}

// A switch turned on or off clears finished_; update_capture then starts or stops the session to
// match.
void DataCapturePage::on_switch_active(GObject *, GParamSpec *, gpointer page) {
    static_cast<DataCapturePage *>(page)->restart();
}

// "page" changes after the notebook has put the new page in front.
void DataCapturePage::on_page_switched(GObject *, GParamSpec *, gpointer page) {
    static_cast<DataCapturePage *>(page)->restart();
}

void DataCapturePage::on_raw_clicked(GtkButton *, gpointer page) {
    auto *self = static_cast<DataCapturePage *>(page);
    // stop() runs before the mode changes, so the samples still waiting are shown decoded with the
    // type rather than as raw bytes.
    self->stop();
    self->mode_ = dds_CAPTURE_RAW;
    self->restart();
}

gboolean DataCapturePage::on_poll(gpointer page) {
    auto *self = static_cast<DataCapturePage *>(page);
    const guint next_interval_ms = self->poll();
    // STARTING and READING mean the session still runs; any other state ends the capture.
    const bool going_on = self->state_ == dds_CAPTURE_STARTING || self->state_ == dds_CAPTURE_READING;
    // Returning G_SOURCE_CONTINUE keeps the same timeout while the interval is unchanged;
    // otherwise this source ends and schedule_poll makes one at the new interval.
    if (going_on && next_interval_ms == self->poll_interval_ms_) return G_SOURCE_CONTINUE;
    self->poll_source_ = 0;  // this source ends as the callback returns
    if (going_on) {
        self->schedule_poll(next_interval_ms);
        return G_SOURCE_REMOVE;
    }
    // finish() keeps the session's last state as the ending and sets finished_. poll_source_ was
    // cleared above, so stop() does not remove the source that is returning.
    self->finish(self->state_, self->reason_);
    self->show_status();
    return G_SOURCE_REMOVE;
}

gboolean DataCapturePage::on_show_next(gpointer page) {
    auto *self = static_cast<DataCapturePage *>(page);
    self->show_next_samples();
    // Each return to the main loop lets the view lay out the last step before the next one runs.
    if (!self->unshown_.empty()) return G_SOURCE_CONTINUE;
    self->show_source_ = 0;
    return G_SOURCE_REMOVE;
}
