// The library's UTF-8 repair where a text ends: at its terminator or at the length bound, which
// may cut a character in two. What counts as invalid is tested through the log lines.
#include <gtest/gtest.h>
#include <norvadds/utf8_text.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

TEST(Utf8Text, TextEndsAtItsTerminatorOrTheLengthBound) {
    const std::string R = "\xef\xbf\xbd";
    const struct {
        const char *what;
        const char *text;
        size_t max_length;
        std::string valid;
    } cases[] = {
        {"no text", nullptr, SIZE_MAX, ""},
        {"up to the terminator", "ab\0cd", SIZE_MAX, "ab"},
        {"bound before the terminator", "abc", 2, "ab"},
        {"bound past the terminator", "\xe2\x82\xac", 10, "\xe2\x82\xac"},
        {"bound inside a character", "\xc3\xa9\xe2\x82\xac", 4, "\xc3\xa9" + R + R},
    };
    for (const auto &c : cases) {
        char *valid = utf8_make_valid(c.text, c.max_length);
        ASSERT_NE(valid, nullptr) << c.what;
        EXPECT_EQ(valid, c.valid) << c.what;
        free(valid);
    }
}

}  // namespace
