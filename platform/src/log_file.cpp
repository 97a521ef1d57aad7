/*
 * Implements LogFile: lines go to one open stream whose byte count is kept in size_, and a line
 * that would take the file past max_size first triggers rotate. Rotation either truncates the file
 * or shifts path.1 to path.N up by one, renames the file to path.1 and drops rotated files older
 * than max_lifespan.
 */
#include "log_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "norvadds/file_utils.h"

namespace norvadds {

std::unique_ptr<LogFile> LogFile::open(const std::string &path, const LogFileLimits &limits,
                                       bool flush_each_line, std::string *error) {
    std::unique_ptr<LogFile> file(new LogFile(path, limits, flush_each_line));
    file->remove_expired_rotated_files();
    // The e in the mode is the glibc flag for a close-on-exec stream; a appends to any earlier
    // content.
    if (!file->reopen("ae")) {
        *error = "cannot open log file '" + path + "': " + strerror(errno);
        return nullptr;
    }
    return file;
}

LogFile::LogFile(const std::string &path, const LogFileLimits &limits, bool flush_each_line)
    : path_(path), limits_(limits), flush_each_line_(flush_each_line) {}

LogFile::~LogFile() {
    if (stream_ != nullptr) fclose(stream_);
}

void LogFile::write_line(const std::string &line) {
    // The size_ > 0 test lets a line longer than max_size go into an empty file instead of
    // rotating on every write. Example: max_size 100, size_ 80 and a 30-byte line give 110, so the
    // file rotates first.
    if (limits_.max_size > 0 && size_ > 0 && size_ + line.size() > limits_.max_size) rotate();
    // After a failed rotation the file is opened again at each line until that succeeds.
    if (stream_ == nullptr && !reopen("ae")) return;
    // A short write is not counted, so size_ tracks only lines written whole.
    if (fwrite(line.data(), 1, line.size(), stream_) == line.size()) size_ += line.size();
    if (flush_each_line_) fflush(stream_);
}

bool LogFile::reopen(const char *mode) {
    if (stream_ != nullptr) fclose(stream_);
    stream_ = fopen(path_.c_str(), mode);
    if (stream_ == nullptr) return false;
    struct stat info;
    // Taken from the file itself, so reopening an existing log continues its count.
    size_ = fstat(fileno(stream_), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
    return true;
}

void LogFile::rotate() {
    const char *mode = "we";  // no rotated files kept: start the same file again
    if (limits_.max_rotation > 0) {
        fclose(stream_);
        stream_ = nullptr;
        shift_rotated_files();
        // Moving the current file to path.1 leaves path free, so the append reopen below creates
        // it empty.
        rename(path_.c_str(), rotated_path(1).c_str());
        remove_expired_rotated_files();
        mode = "ae";
    }
    if (!reopen(mode))
        fprintf(stderr, "norvadds: cannot reopen log file '%s' after rotation: %s\n",
                path_.c_str(), strerror(errno));
}

// Moves path.i to path.i+1 for the rotated files present, dropping the oldest when all
// max_rotation places are taken. Only existing files are visited, so a large max_rotation
// costs nothing.
void LogFile::shift_rotated_files() {
    uint64_t present = 0;
    while (present < limits_.max_rotation && file_exists(rotated_path(present + 1).c_str()))
        ++present;
    if (present == limits_.max_rotation) {
        remove(rotated_path(present).c_str());
        --present;
    }
    // Highest index first, so each rename targets a place already emptied. Example: max_rotation 3
    // with path.1 to path.3 present removes path.3, then moves path.2 to path.3 and path.1 to
    // path.2.
    for (uint64_t index = present; index >= 1; --index)
        rename(rotated_path(index).c_str(), rotated_path(index + 1).c_str());
}

void LogFile::remove_expired_rotated_files() {
    if (limits_.max_lifespan <= 0) return;
    time_t oldest_kept = time(nullptr) - limits_.max_lifespan;
    for (uint64_t index = 1; index <= limits_.max_rotation; ++index) {
        std::string rotated = rotated_path(index);
        struct stat info;
        if (stat(rotated.c_str(), &info) != 0) break;
        if (info.st_mtime < oldest_kept) remove(rotated.c_str());
    }
}

std::string LogFile::rotated_path(uint64_t index) const {
    return path_ + "." + std::to_string(index);
}

}  // namespace norvadds
