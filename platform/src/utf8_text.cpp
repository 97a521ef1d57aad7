/*
 * Rebuilds text as well-formed UTF-8: each well-formed sequence is copied as is and each byte that
 * starts none becomes REPLACEMENT_CHARACTER; the result is a malloc'd, NUL-terminated copy for the
 * caller to free, or nullptr when memory runs out.
 */
#include "norvadds/utf8_text.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

const char REPLACEMENT_CHARACTER[] = "\xef\xbf\xbd";

// The length of the well-formed UTF-8 sequence that starts text (of length bytes), or 0 when
// there is none: no overlong forms, no surrogates, nothing beyond U+10FFFF.
size_t sequence_length(const unsigned char *text, size_t length) {
    const unsigned char lead = text[0];
    if (lead < 0x80) return 1;
    size_t size = 0;
    unsigned char second_low = 0x80, second_high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        size = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        size = 3;
        if (lead == 0xe0) second_low = 0xa0;   // overlong below U+0800
        if (lead == 0xed) second_high = 0x9f;  // surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        size = 4;
        if (lead == 0xf0) second_low = 0x90;   // overlong below U+10000
        if (lead == 0xf4) second_high = 0x8f;  // beyond U+10FFFF
    } else {
        return 0;
    }
    // length is checked first so that text[1] is read only within the text; E0 80 80 fails here,
    // since 0x80 is below 0xa0.
    if (length < size || text[1] < second_low || text[1] > second_high) return 0;
    for (size_t i = 2; i < size; ++i)
        if ((text[i] & 0xc0) != 0x80) return 0;
    return size;
}

}  // namespace

char *utf8_make_valid(const char *text, size_t max_length) {
    // A null text counts as empty and gives a copy of "".
    const size_t length = text == nullptr ? 0 : strnlen(text, max_length);
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text);
    try {
        std::string valid;
        valid.reserve(length);
        for (size_t at = 0; at < length;) {
            const size_t size = sequence_length(bytes + at, length - at);
            if (size == 0) {
                valid += REPLACEMENT_CHARACTER;
                // Only one byte is skipped, so a truncated E2 82 yields two replacements: E2 is
                // too short, then 82 leads nothing.
                ++at;
            } else {
                valid.append(text + at, size);
                at += size;
            }
        }
        char *copy = static_cast<char *>(malloc(valid.size() + 1));
        if (copy != nullptr) memcpy(copy, valid.c_str(), valid.size() + 1);
        return copy;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
