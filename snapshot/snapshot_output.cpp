/*
 * Writes a snapshot's text to a file descriptor. snapshot_open creates or truncates the file,
 * snapshot_sink wraps snapshot_write so that snapshot_stream can push each piece, and
 * snapshot_close ends the write. Each failure puts a message in the caller's *error that names the
 * destination and gives strerror's text for errno.
 */
#include "snapshot_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string failure(const std::string &where, int reason) {
    return "Cannot write the snapshot to " + where + ": " + strerror(reason);
}

}  // namespace

int snapshot_open(const std::string &path, std::string *error) {
    // The mode 0644 applies only when the file is created; an existing file keeps its permissions
    // and is emptied by O_TRUNC.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) *error = failure(path, errno);
    return fd;
}

// Retries short and interrupted writes.
bool snapshot_write(int fd, const std::string &where, const std::string &text, std::string *error) {
    size_t written = 0;
    while (written < text.size()) {
        ssize_t result = write(fd, text.data() + written, text.size() - written);
        // An interrupted call wrote nothing, so the same remainder is sent again.
        if (result < 0 && errno == EINTR) continue;
        if (result < 0) {
            *error = failure(where, errno);
            return false;
        }
        // A short write moves on by what went through: of 10 bytes asked, 4 written, the next call
        // sends the last 6.
        written += static_cast<size_t>(result);
    }
    return true;
}

SnapshotSink snapshot_sink(int fd, const std::string &where, std::string *error) {
    // The lambda copies fd and where but only the error pointer, so the string it points to must
    // outlive the sink.
    return [fd, where, error](const std::string &piece) { return snapshot_write(fd, where, piece, error); };
}

bool snapshot_close(int fd, const std::string &where, std::string *error) {
    if (close(fd) == 0) return true;
    *error = failure(where, errno);
    return false;
}
