// Formatting of one logger line.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

namespace norvadds {

// "<local time YYYY-MM-DD HH:MM:SS.mmm> <LEVEL> <name> [file:line [function ]]<text>\n". The name
// and its space are left out when the name is empty. Control characters other than tab become
// '?', so the message can never span several lines, and bytes outside well-formed UTF-8
// sequences become U+FFFD.
std::string format_log_line(int32_t level, const char *name, const char *file, int line,
                            const char *function, const char *format, va_list args);

}  // namespace norvadds
