/*
 * Installs one handler for SIGINT and SIGTERM that only stores true into an atomic flag, and
 * unblocks both on the calling thread; stop_signal_received exposes the flag and
 * stop_signals_default restores the default action.
 */
#include "stop_signals.h"

#include <signal.h>

namespace {

std::atomic<bool> received{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void on_stop(int) { received.store(true); }

void set_action(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    // With SA_RESTART, system calls interrupted by a stop signal resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

void stop_signals_catch() {
    set_action(on_stop);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
}

const std::atomic<bool> &stop_signal_received() { return received; }

void stop_signals_default() { set_action(SIG_DFL); }
