// Set-up of the benchmarks that run the real monitor and its window in their own process, and
// the main loop's stalls they measure.
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <vector>

#include "ui.h"

// The monitor's configuration written into folder, then the window and the monitor with the
// window's adaptor as its listener: the window, or null when one of them cannot start (no
// display, a bad configuration). On the in-process transport, fed by injected samples.
UI *start_inprocess_window(const char *folder);
// The same, with the configuration already written (configure_cyclone_monitor, for one).
UI *start_configured_window();

// Runs the main loop until the flag is set, or until the monotonic clock reaches end_us (to the
// millisecond).
void iterate_until(const std::atomic<bool> &done);
// A main-loop callback that sets the std::atomic<bool> flag once.
gboolean set_flag(gpointer flag);
void run_for(gint64 end_us);

// Ticks of a 1 ms timeout at the default priority (that of input events), from construction to
// stop: the gaps between them say how long a click or a key waited for the main loop, whatever
// held it. A gap is 1 ms when nothing did.
class StallTicks {
public:
    StallTicks();
    ~StallTicks();
    StallTicks(const StallTicks &) = delete;
    StallTicks &operator=(const StallTicks &) = delete;
    // Stops the ticks: the gaps between them, in milliseconds.
    std::vector<double> stop();

private:
    static gboolean on_tick(gpointer self);
    gint64 last_us_;
    std::vector<double> gaps_ms_;
    guint timer_;
};
