// A probe for the scale benchmarks, compiled in only when VODAZADA_BENCH_PROBE is on. It prints
// timestamped lines on stderr ("bench-probe <what> <monotonic ms> ..."), read by bench_scale and
// bench_statistics from outside the process:
//   tick <t> late <ms>          a 100 ms main-loop timeout and how late it ran
//   draw <t> endpoints <n>      the first draw of the entity tree after endpoint rows were
//                               inserted, and how many endpoint rows with a record it holds
//                               (every insertion of one asks for a draw, at most one a frame)
//   stat-delay <t> <old> <new>  a draw of the entity tree after statistics arrived: the time
//                               since the oldest and since the newest statistics sample the
//                               monitor took before it
//   chart-draw <t>              a draw of the charts of the selected writer's statistics
//                               (only with VODAZADA_BENCH_CHART set in the environment: then the
//                               probe selects the first writer that has statistics, as a click
//                               on its row would, and scrolls its charts into view)
#pragma once

#include <gtk/gtk.h>

#include "orrery_monitor.h"

// Wraps the statistics callbacks of listener so that each one stamps its arrival before calling
// the original.
void bench_probe_wrap(orrery_monitor_listener *listener);
// Starts the timeout and connects to the entity tree's "draw" signal (with VODAZADA_BENCH_CHART,
// to the charts' too).
void bench_probe_attach(GtkBuilder *builder);
