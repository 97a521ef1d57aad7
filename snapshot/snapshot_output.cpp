#include "snapshot_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Retries short and interrupted writes.
bool write_all(int fd, const std::string &text) {
    size_t written = 0;
    while (written < text.size()) {
        ssize_t result = write(fd, text.data() + written, text.size() - written);
        if (result < 0 && errno == EINTR) continue;
        if (result < 0) return false;
        written += static_cast<size_t>(result);
    }
    return true;
}

}  // namespace

bool snapshot_write(const std::string &path, int standard_output, const std::string &text, std::string *error) {
    if (path == "-") {
        if (write_all(standard_output, text)) return true;
        *error = std::string("Cannot write the snapshot to standard output: ") + strerror(errno);
        return false;
    }
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool written = fd >= 0 && write_all(fd, text);
    int reason = errno;
    if (fd >= 0 && close(fd) != 0 && written) {
        written = false;
        reason = errno;
    }
    if (!written) *error = "Cannot write the snapshot to " + path + ": " + strerror(reason);
    return written;
}
