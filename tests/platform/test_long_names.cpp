// Topic and type names too long for a sample's 256-byte field: two names stay distinct exactly
// when they differ, a shortened name fits and keeps a prefix that does not split a UTF-8
// sequence, and the library gives the full name back.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "long_names.h"
#include "norvadds/full_names.h"

namespace {

const std::string kMark = "\xe2\x80\xa6~";  // "…~"
const std::string kEuro = "\xe2\x82\xac";   // a three-byte UTF-8 sequence

std::string repeated(const std::string &piece, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += piece;
    return text;
}

// A name as it should be delivered: itself when it fits, else the shape described in
// long_names.h, with its full text kept by the library.
void expect_fitted_form(const std::string &name) {
    const std::string fitted = norvadds::fitted_name(name.c_str());
    if (name.size() <= 255) {
        EXPECT_EQ(fitted, name);
        EXPECT_STREQ(norvadds_full_name(fitted.c_str()), name.c_str());
        return;
    }
    ASSERT_LE(fitted.size(), 255u);
    const size_t mark = fitted.rfind(kMark);
    ASSERT_NE(mark, std::string::npos) << fitted;
    EXPECT_GE(mark, 232u) << "at most a partial sequence of three bytes is dropped";
    EXPECT_EQ(name.compare(0, mark, fitted, 0, mark), 0) << "the prefix is the name's own";
    EXPECT_NE(static_cast<unsigned char>(name[mark]) & 0xc0, 0x80) << "the prefix splits a sequence";
    const std::string hash = fitted.substr(mark + kMark.size());
    ASSERT_EQ(hash.size(), 16u) << fitted;
    for (char digit : hash) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(digit))) << hash;
    EXPECT_EQ(norvadds::fitted_name(name.c_str()), fitted) << "the same name, the same text";
    EXPECT_EQ(norvadds_full_name(fitted.c_str()), name);
}

struct NamePair {
    const char *label;
    std::string a, b;
};

void PrintTo(const NamePair &pair, std::ostream *out) { *out << pair.label; }

class LongNames : public ::testing::TestWithParam<NamePair> {};

TEST_P(LongNames, StayDistinctExactlyWhenTheyDiffer) {
    const NamePair &pair = GetParam();
    expect_fitted_form(pair.a);
    expect_fitted_form(pair.b);
    EXPECT_EQ(norvadds::fitted_name(pair.a.c_str()) == norvadds::fitted_name(pair.b.c_str()), pair.a == pair.b);
}

const std::string x255(255, 'x');

INSTANTIATE_TEST_SUITE_P(
    Pairs, LongNames,
    ::testing::Values(NamePair{"short_same", "rt/chatter", "rt/chatter"},
                      NamePair{"short_different", "rt/chatter", "rt/chatted"},
                      NamePair{"bytes255_differ_last", std::string(254, 'x') + "a", std::string(254, 'x') + "b"},
                      NamePair{"bytes255_and_256", x255, x255 + "a"},
                      NamePair{"bytes256_differ_last", x255 + "a", x255 + "b"},
                      NamePair{"bytes256_same", x255 + "a", x255 + "a"},
                      NamePair{"bytes257_differ_last", x255 + "aa", x255 + "ab"},
                      NamePair{"bytes256_and_257", x255 + "a", x255 + "aa"},
                      NamePair{"long_differ_after_1000", std::string(1000, 'n') + "1", std::string(1000, 'n') + "2"},
                      NamePair{"utf8_prefix", repeated(kEuro, 100), repeated(kEuro, 99) + "abc"}),
    [](const ::testing::TestParamInfo<NamePair> &info) { return std::string(info.param.label); });

TEST(FullName, OfANameNeverShortenedIsTheNameItself) {
    const char name[] = "never/shortened";
    EXPECT_EQ(norvadds_full_name(name), name);
    EXPECT_EQ(norvadds_full_name(nullptr), nullptr);
    EXPECT_EQ(norvadds::fitted_name(nullptr), "");
}

}  // namespace
