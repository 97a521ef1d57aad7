#include "replay_moment.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

const int64_t NS_PER_SEC = 1000000000;

bool parse_seconds(const std::string &text, double *seconds) {
    char *end = nullptr;
    *seconds = strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && std::isfinite(*seconds) && *seconds >= 0 && *seconds < 1e9;
}

bool parse_clock(const std::string &text, int *hours, int *minutes, int *seconds) {
    int consumed = 0;
    *seconds = 0;
    bool parsed = sscanf(text.c_str(), "%2d:%2d:%2d%n", hours, minutes, seconds, &consumed) == 3 ||
                  sscanf(text.c_str(), "%2d:%2d%n", hours, minutes, &consumed) == 2;
    return parsed && static_cast<size_t>(consumed) == text.size() && *hours >= 0 && *hours < 24 &&
           *minutes >= 0 && *minutes < 60 && *seconds >= 0 && *seconds < 60;
}

}  // namespace

bool resolve_replay_moment(const std::string &text, int64_t start_time_ns, int64_t *at_ns, std::string *error) {
    double seconds = 0;
    if (parse_seconds(text, &seconds)) {
        *at_ns = static_cast<int64_t>(seconds * NS_PER_SEC);
        return true;
    }
    int hours = 0, minutes = 0, secs = 0;
    if (!parse_clock(text, &hours, &minutes, &secs)) {
        *error = "--at needs seconds from the start or a clock time HH:MM[:SS], not '" + text + "'";
        return false;
    }
    time_t start = static_cast<time_t>(start_time_ns / NS_PER_SEC);
    struct tm moment {};
    localtime_r(&start, &moment);
    moment.tm_hour = hours;
    moment.tm_min = minutes;
    moment.tm_sec = secs;
    moment.tm_isdst = -1;
    int64_t at = static_cast<int64_t>(mktime(&moment)) * NS_PER_SEC - start_time_ns;
    if (at < 0) at += 24 * 3600 * NS_PER_SEC;
    *at_ns = at;
    return true;
}
