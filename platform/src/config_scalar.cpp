/*
 * Classifies a YAML scalar's text by every type it can be read as, setting one bit per
 * representation instead of picking one. A quoted or block scalar is only a string. A plain scalar
 * is either null, or a string plus whatever boolean, integer and double readings fit, so "1" reads
 * as string, int32, uint32, int64, uint64 and double.
 */
#include "config_scalar.h"

#include <strings.h>

#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>

#include "norvadds/config_doc.h"

namespace norvadds {
namespace {

bool is_null(std::string_view text) {
    return text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL";
}

bool equals_ignoring_case(std::string_view text, const char *word) {
    return text.size() == strlen(word) && strncasecmp(text.data(), word, text.size()) == 0;
}

// Words match whatever their case, so "Yes" and "OFF" count. A false word sets only the bit and
// leaves boolean false.
void read_boolean(std::string_view text, ScalarReading &reading) {
    for (const char *word : {"true", "yes", "on"}) {
        if (equals_ignoring_case(text, word)) {
            reading.datatypes |= CONFIG_DOC_BOOL;
            reading.boolean = true;
        }
    }
    for (const char *word : {"false", "no", "off"}) {
        if (equals_ignoring_case(text, word)) reading.datatypes |= CONFIG_DOC_BOOL;
    }
}

// Decimal digits, or hexadecimal ones after "0x"; all of the text, without overflow.
bool read_magnitude(std::string_view digits, uint64_t *magnitude) {
    int base = 10;
    // The length check keeps a bare "0x" in base 10, where it then fails on the x.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    const char *end = digits.data() + digits.size();
    std::from_chars_result result = std::from_chars(digits.data(), end, *magnitude, base);
    return result.ec == std::errc() && result.ptr == end;
}

void read_integer(std::string_view text, ScalarReading &reading) {
    bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
    uint64_t magnitude;
    if (!read_magnitude(text, &magnitude)) return;
    // Negative values may reach 2^31 and 2^63 in magnitude, as INT32_MIN and INT64_MIN do, while
    // non-negative ones must stay below them. "-5" sets INT32 and INT64 only, never an unsigned
    // bit, and "-0" does the same.
    constexpr uint64_t INT32_MAGNITUDE = uint64_t{1} << 31;
    constexpr uint64_t INT64_MAGNITUDE = uint64_t{1} << 63;
    if (negative) {
        if (magnitude > INT64_MAGNITUDE) return;
        reading.datatypes |= CONFIG_DOC_INT64;
        if (magnitude <= INT32_MAGNITUDE) reading.datatypes |= CONFIG_DOC_INT32;
        // Negating 2^63 as an int64 would overflow, so that magnitude maps straight to the
        // minimum.
        reading.signed_integer = magnitude == INT64_MAGNITUDE ? std::numeric_limits<int64_t>::min()
                                                              : -static_cast<int64_t>(magnitude);
        return;
    }
    if (magnitude < INT32_MAGNITUDE) reading.datatypes |= CONFIG_DOC_INT32;
    if (magnitude <= std::numeric_limits<uint32_t>::max()) reading.datatypes |= CONFIG_DOC_UINT32;
    if (magnitude < INT64_MAGNITUDE) reading.datatypes |= CONFIG_DOC_INT64;
    // Every non-negative magnitude that parsed fits uint64. 4294967295 sets UINT32, INT64 and
    // UINT64, but not INT32.
    reading.datatypes |= CONFIG_DOC_UINT64;
    reading.signed_integer = static_cast<int64_t>(magnitude);
    reading.unsigned_integer = magnitude;
}

// A finite decimal number (infinities and NaN are left as strings).
void read_double(std::string_view text, ScalarReading &reading) {
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
    // After one sign is removed, a second one, as in "+-1", is turned down; from_chars for double
    // would otherwise take a leading minus.
    if (text.empty() || text[0] == '-' || text[0] == '+') return;
    const char *end = text.data() + text.size();
    double value;
    std::from_chars_result result = std::from_chars(text.data(), end, value);
    if (result.ec == std::errc() && result.ptr == end && std::isfinite(value))
        reading.datatypes |= CONFIG_DOC_DOUBLE;
}

}  // namespace

ScalarReading read_scalar(std::string_view text, bool plain) {
    ScalarReading reading;
    if (!plain) {
        reading.datatypes = CONFIG_DOC_STRING;
        return reading;
    }
    if (is_null(text)) return reading;
    reading.datatypes = CONFIG_DOC_STRING;
    read_boolean(text, reading);
    read_integer(text, reading);
    read_double(text, reading);
    return reading;
}

}  // namespace norvadds
