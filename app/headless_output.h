// What the headless modes share: standard output kept for their document (the snapshot, the
// captured samples) while console log lines go to standard error, and the reason a run cannot
// go on, logged and repeated on standard error.
#pragma once

#include <string>

// Logs the reason and repeats it on standard error, where it is seen whatever the log's target.
// Returns EXIT_CANNOT_RUN.
int cannot_run(const std::string &reason);

// The destination of the document, opened before anything else so that one that cannot be
// written is reported at once: the file, or a descriptor of standard output for "-". Standard
// output itself then points at standard error, for the console log. -1 with *error set when it
// cannot be done.
int open_destination(const std::string &path, std::string *error);
