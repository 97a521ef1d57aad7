// SIGINT and SIGTERM, caught from the first line of main: until a launch mode takes them over,
// a stop signal only sets a flag, which every mode reads where it waits (the headless wait for
// discovery, a headless replay, the window's main loop). No signal that comes while the monitor
// starts kills it half-way, with its participant still announced or its recording half made.
#pragma once

#include <atomic>

// Catches both signals and unblocks them (a parent may have blocked them: a Ctrl-C would then
// never reach the monitor).
void stop_signals_catch();

// Set once a stop signal has come since stop_signals_catch.
const std::atomic<bool> &stop_signal_received();

// Gives both signals their default action back: a second Ctrl-C during teardown ends the
// process at once.
void stop_signals_default();
