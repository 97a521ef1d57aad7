// Set-up of the benchmarks that run the real monitor and its window in their own process, on
// the in-process transport, fed by injected samples.
#pragma once

#include "ui.h"

// The monitor's configuration written into folder, then the window and the monitor with the
// window's adaptor as its listener: the window, or null when one of them cannot start (no
// display, a bad configuration).
UI *start_inprocess_window(const char *folder);
