// A log file that is appended to and rotated by size, for the file mode of the loggers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace norvadds {

struct LogFileLimits {
    uint64_t max_size;     // bytes; 0: no limit
    int32_t max_lifespan;  // seconds a rotated file is kept; 0 or negative: no age limit
    uint64_t max_rotation; // rotated files kept, path.1 (newest) to path.N; 0: truncate instead
};

// Not synchronised: the owning logger serialises the calls.
class LogFile {
public:
    // Removes expired rotated files and opens path for appending. nullptr, with the reason in
    // *error, when the file cannot be opened.
    static std::unique_ptr<LogFile> open(const std::string &path, const LogFileLimits &limits,
                                         bool flush_each_line, std::string *error);
    ~LogFile();
    LogFile(const LogFile &) = delete;
    LogFile &operator=(const LogFile &) = delete;

    // Rotates first when the line would take a non-empty file past max_size.
    void write_line(const std::string &line);

private:
    LogFile(const std::string &path, const LogFileLimits &limits, bool flush_each_line);

    bool reopen(const char *mode);
    void rotate();
    void shift_rotated_files();
    void remove_expired_rotated_files();
    std::string rotated_path(uint64_t index) const;

    std::string path_;
    LogFileLimits limits_;
    bool flush_each_line_;
    FILE *stream_ = nullptr;
    uint64_t size_ = 0;
};

}  // namespace norvadds
