/*
 * Turns the text of --at into nanoseconds from a recording's start, and words the span a recording
 * covers when a moment falls outside it. A text is first tried as seconds by parse_seconds, then
 * as a local clock time by parse_clock. resolve_replay_moment places a clock time on the start's
 * local day or the next one, using mktime. replay_moment_within checks the result against the
 * recording's last arrival and builds its error from replay_span_text and seconds_text. Every
 * local time comes from localtime_r and mktime, so it follows the process's time zone.
 */
#include "replay_moment.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

const int64_t NS_PER_SEC = 1000000000;
const int64_t DAY_NS = 24 * 3600 * NS_PER_SEC;

// Digits with at most one point ("12", "12.5", ".5") to the nanosecond, exactly; any other
// number strtod reads ("1e3") through a double.
bool parse_seconds(const std::string &text, int64_t *at_ns) {
    char *end = nullptr;
    double seconds = strtod(text.c_str(), &end);
    // Refuses empty text, trailing characters, infinities, NaN, negatives and 1e9 seconds or more
    // before either path runs: "12x" stops strtod at 'x' and fails.
    if (text.empty() || *end != '\0' || !std::isfinite(seconds) || seconds < 0 || seconds >= 1e9) return false;
    size_t point = text.find('.');
    std::string whole = text.substr(0, point), fraction = point == std::string::npos ? "" : text.substr(point + 1);
    auto digits = [](const std::string &part) {
        for (char c : part)
            if (!isdigit(static_cast<unsigned char>(c))) return false;
        return true;
    };
    // Anything else strtod accepted, such as "1e3" or "+5", goes through the double: "1e3" gives
    // llround(1e3 * 1e9) = 1e12 ns.
    if (!digits(whole) || !digits(fraction) || whole.size() + fraction.size() == 0) {
        *at_ns = static_cast<int64_t>(std::llround(seconds * NS_PER_SEC));
        return true;
    }
    int64_t ns = 0;
    // Whole seconds exactly: "12" gives 12 * 1e9 = 12,000,000,000 ns.
    for (char c : whole) ns = ns * 10 + (c - '0') * NS_PER_SEC;  // below 1e9 s: no overflow
    int64_t unit = NS_PER_SEC;
    // Each fraction digit is worth a tenth of the one before, and digits past the ninth are
    // dropped, not rounded: "12.5" gives 12e9 + 5e8 ns, "0.0000000019" gives 1 ns.
    for (size_t i = 0; i < fraction.size() && unit > 1; ++i) ns += (fraction[i] - '0') * (unit /= 10);
    *at_ns = ns;
    return true;
}

bool parse_clock(const std::string &text, int *hours, int *minutes, int *seconds) {
    int consumed = 0;
    *seconds = 0;
    // %n records how many characters were read, so text after the fields is caught below; seconds
    // start at 0 for the "HH:MM" form.
    bool parsed = sscanf(text.c_str(), "%2d:%2d:%2d%n", hours, minutes, seconds, &consumed) == 3 ||
                  sscanf(text.c_str(), "%2d:%2d%n", hours, minutes, &consumed) == 2;
    // "24:00", "12:60" and "03:00:30x" all fail here.
    return parsed && static_cast<size_t>(consumed) == text.size() && *hours >= 0 && *hours < 24 &&
           *minutes >= 0 && *minutes < 60 && *seconds >= 0 && *seconds < 60;
}

struct tm local_time(int64_t time_ns) {
    // The calendar fields are taken for whole seconds; the part below a second is dropped.
    time_t seconds = static_cast<time_t>(time_ns / NS_PER_SEC);
    struct tm local {};
    localtime_r(&seconds, &local);
    return local;
}

std::string formatted(const char *format, const struct tm &local) {
    char text[64];
    // strftime returns 0 when the result does not fit in 64 bytes; "?" is shown then.
    return strftime(text, sizeof text, format, &local) > 0 ? text : "?";
}

// Seconds to the millisecond below, without trailing zeros: "0", "1.5", "3600.25".
std::string seconds_text(int64_t ns) {
    char text[48];
    snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(ns / NS_PER_SEC),
             static_cast<long long>(ns % NS_PER_SEC / 1000000));
    std::string seconds = text;
    while (seconds.back() == '0') seconds.pop_back();
    // Milliseconds are truncated, then the zeros and the point are trimmed: 3,600,250,000,000 ns
    // prints "3600.250", which becomes "3600.25"; 0 prints "0.000", which becomes "0".
    if (seconds.back() == '.') seconds.pop_back();
    return seconds;
}

}  // namespace

bool resolve_replay_moment(const std::string &text, int64_t start_time_ns, int64_t *at_ns, std::string *error) {
    // Seconds are tried first, so "90" means 90 s from the start, never a clock time.
    if (parse_seconds(text, at_ns)) return true;
    int hours = 0, minutes = 0, secs = 0;
    if (!parse_clock(text, &hours, &minutes, &secs)) {
        *error = "--at needs seconds from the start or a clock time HH:MM[:SS], not '" + text + "'";
        return false;
    }
    // On the start's day, else on the next day: in seconds, which cannot overflow.
    const int64_t start_s = start_time_ns / NS_PER_SEC, start_part_ns = start_time_ns % NS_PER_SEC;
    const struct tm start = local_time(start_time_ns);
    // tm_isdst = -1 lets mktime choose daylight saving for the asked date, and mktime carries a
    // tm_mday past the month's end into the next month.
    auto occurrence_ns = [&](int day) {
        struct tm asked = start;
        asked.tm_mday += day;
        asked.tm_hour = hours;
        asked.tm_min = minutes;
        asked.tm_sec = secs;
        asked.tm_isdst = -1;
        // Within three days of the start, unless mktime failed (-1): bounded all the same.
        int64_t at_s = static_cast<int64_t>(mktime(&asked)) - start_s;
        // Clamped to ±259,200 s (three days), so the product below stays far inside int64.
        at_s = std::max<int64_t>(std::min<int64_t>(at_s, 3 * 86400), -3 * 86400);
        // A start at 10:00:00.400 asked for "10:00:00" gives 0 s, then -400,000,000 ns.
        return at_s * NS_PER_SEC - start_part_ns;
    };
    // Within the start's second (as the start is shown) is the start.
    int64_t found = occurrence_ns(0);
    // Anything a whole second or more before the start is past: a start at 23:30 asked for "01:00"
    // gives -22.5 h today and +1.5 h on the next day.
    if (found <= -NS_PER_SEC) {
        int64_t next = occurrence_ns(1);
        found = next > -NS_PER_SEC ? next : found + DAY_NS;
    }
    *at_ns = found < 0 ? 0 : found;
    return true;
}

bool replay_moment_within(const std::string &text, int64_t at_ns, int64_t start_time_ns, int64_t end_at_ns,
                          std::string *error) {
    // The last sample's own arrival still counts as within.
    if (at_ns <= end_at_ns) return true;
    // The sum saturates at INT64_MAX rather than overflowing.
    const int64_t end_time_ns = end_at_ns > INT64_MAX - start_time_ns ? INT64_MAX : start_time_ns + end_at_ns;
    *error = "--at=" + text + " names no moment of it: the recording covers " +
             replay_span_text(start_time_ns, end_time_ns) + " (0 to " + seconds_text(end_at_ns) + " s)";
    return false;
}

std::string replay_span_text(int64_t start_time_ns, int64_t end_time_ns) {
    const struct tm start = local_time(start_time_ns), end = local_time(end_time_ns);
    if (end_time_ns - start_time_ns >= DAY_NS)
        return formatted("%Y-%m-%d %H:%M:%S", start) + " – " + formatted("%Y-%m-%d %H:%M:%S", end);
    std::string span = formatted("%H:%M:%S", start) + "–" + formatted("%H:%M:%S", end);
    // 23:50 to 00:10 reads "23:50:00–00:10:00 the next day".
    if (start.tm_mday != end.tm_mday) span += " the next day";
    return span;
}
