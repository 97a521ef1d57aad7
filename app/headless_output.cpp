/*
 * Two helpers that every headless mode shares: one reports why a run cannot go on, and one sets a
 * descriptor aside for the document while standard output is sent to standard error.
 */
#include "headless_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "orrery_log.h"
#include "orrery_logger.h"
#include "snapshot_output.h"
#include "startup.h"

int cannot_run(const std::string &reason) {
    ORRERY_LOG_WRITE(ORRERY_LOG.load(), ORRERY_LOG_ERROR, "Main %s", reason.c_str());
    fprintf(stderr, "vodazada_monitor: %s\n", reason.c_str());
    return EXIT_CANNOT_RUN;
}

int open_destination(const std::string &path, std::string *error) {
    // Flushed first so that buffered output reaches the real standard output before the descriptor
    // is duplicated and replaced.
    fflush(stdout);
    int destination = path == "-" ? fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0) : snapshot_open(path, error);
    if (destination >= 0 && dup2(STDERR_FILENO, STDOUT_FILENO) >= 0) return destination;
    if (destination >= 0 || path == "-")
        *error = std::string("Cannot set standard output aside for the document: ") + strerror(errno);
    if (destination >= 0) close(destination);
    return -1;
}
