// A tap on the ten readers: when set, every sample a handler takes is shown to it as the handler
// handles it, with the reader it came from. The recorder is its one user. It runs on the
// library's listener threads under the monitor's lock, so it must only copy or queue, never
// block.
#pragma once

// reader_name: the reader's name (a dds_*_READER name); data: the sample, or NULL for a sample
// without data; key: the 16 bytes its instance handle designates.
using SampleTap = void (*)(void *context, const char *reader_name, const void *data,
                           const unsigned char key[16]);

// Sets (or, with nullptr, clears) the tap. Set it before the monitor starts and clear it after
// the monitor has shut down: the context must outlive every listener call.
void sample_tap_set(SampleTap tap, void *context);

// Shows one sample to the tap, when there is one.
void sample_tap_show(const char *reader_name, const void *data, const unsigned char key[16]);

// Whether a tap is set.
bool sample_tap_active();
