/*
 * Builds one log line in order: timestamp, level name, logger name, optional source location and
 * the formatted message, then replaces control characters and invalid UTF-8 so that the result is
 * a single line of valid text.
 */
#include "log_line.h"

#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "norvadds/log_core.h"
#include "norvadds/utf8_text.h"

namespace norvadds {
namespace {

void append_local_time(std::string &line) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    struct tm local;
    localtime_r(&now.tv_sec, &local);
    char stamp[32];
    size_t length = strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    // Milliseconds go where strftime stopped; example: tv_usec 123456 gives ".123 ". The 32 bytes
    // fit the 19-character stamp, this suffix and the terminator.
    snprintf(stamp + length, sizeof stamp - length, ".%03ld ",
             static_cast<long>(now.tv_usec / 1000));
    line += stamp;
}

void append_location(std::string &line, const char *file, int line_number, const char *function) {
    line += file;
    line += ':';
    line += std::to_string(line_number);
    line += ' ';
    if (function != nullptr && function[0] != '\0') {
        line += function;
        line += ' ';
    }
}

// Formats in two passes so that a message of any length is kept whole.
void append_formatted(std::string &line, const char *format, va_list args) {
    va_list measuring;
    // A vsnprintf call consumes its va_list, so the measuring pass works on a copy and args stays
    // usable for the second pass.
    va_copy(measuring, args);
    int length = vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    if (length < 0) {
        line += "(message could not be formatted)";
        return;
    }
    size_t start = line.size();
    // One extra byte for the terminator vsnprintf writes, removed again by the next resize.
    line.resize(start + static_cast<size_t>(length) + 1);
    vsnprintf(&line[start], static_cast<size_t>(length) + 1, format, args);
    line.resize(start + static_cast<size_t>(length));
}

void replace_control_characters(std::string &line) {
    for (char &c : line) {
        unsigned char byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7f) c = '?';
    }
}

// Bytes outside well-formed UTF-8 sequences become U+FFFD, so that the line is valid text.
void replace_invalid_utf8(std::string &line) {
    char *valid = utf8_make_valid(line.c_str(), line.size());
    if (valid == nullptr) return;
    line = valid;
    free(valid);
}

}  // namespace

std::string format_log_line(int32_t level, const char *name, const char *file, int line_number,
                            const char *function, const char *format, va_list args) {
    std::string line;
    append_local_time(line);
    line += log_core_level_name(level);
    line += ' ';
    if (name != nullptr && name[0] != '\0') {
        line += name;
        line += ' ';
    }
    if (file != nullptr) append_location(line, file, line_number, function);
    if (format != nullptr) append_formatted(line, format, args);
    // Runs before the UTF-8 pass, which reads the line as a C string: any NUL byte has already
    // become '?' here, so nothing is cut off.
    replace_control_characters(line);
    replace_invalid_utf8(line);
    // Added after the replacement, so this newline is the only one in the line.
    line += '\n';
    return line;
}

}  // namespace norvadds
