// The --record launch option: one recorder for the whole run, fed by the monitor's sample tap.
#pragma once

#include <string>

#include "recorder.h"

// Creates the recording (before the monitor starts, so that a file that cannot be created is
// reported at once) with the monitor's configuration in it, and sets the sample tap. False with
// *error set when the file cannot be created.
bool recording_start(const std::string &path, std::string *error);

// The recorder of this run, or null when nothing is being recorded.
const Recorder *recording_in_progress();

// Clears the tap and closes the recording once what is queued is stored. Call it after the
// monitor has shut down; harmless when nothing is being recorded.
void recording_stop();

// For a run that could not run: stops the recording and removes its file when it holds no
// sample, so that it does not block its name for the next try.
void recording_discard_if_empty();
