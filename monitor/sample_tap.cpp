#include "sample_tap.h"

#include <atomic>

namespace {

std::atomic<SampleTap> current_tap{nullptr};
std::atomic<void *> current_context{nullptr};

}  // namespace

// The tap is cleared first, so that a call never pairs a tap with another tap's context.
void sample_tap_set(SampleTap tap, void *context) {
    current_tap.store(nullptr);
    current_context.store(context);
    current_tap.store(tap);
}

void sample_tap_show(const char *reader_name, const void *data, const unsigned char key[16]) {
    SampleTap tap = current_tap.load();
    if (tap != nullptr) tap(current_context.load(), reader_name, data, key);
}

bool sample_tap_active() { return current_tap.load() != nullptr; }
