/*
 * text_stream is a growable C text buffer: init sets a capacity, append_fmt adds printf-style
 * text, get hands the malloc'd text to the caller and empties the stream, and finalize releases
 * what remains. The tests check growth past the first capacity, reuse after get, and a zeroed
 * stream used without init.
 */
#include <gtest/gtest.h>
#include <norvadds/text_stream.h>

#include <cstdlib>
#include <string>

namespace {

// Frees the handed-over text itself; building a std::string from it needs get to return a string
// even for an empty stream, as the empty cases expect.
std::string take_text(text_stream &stream) {
    char *text = text_stream_get(&stream);
    std::string copy = text;
    free(text);
    return copy;
}

TEST(TextStream, AppendsGrowPastTheInitialCapacity) {
    text_stream stream;
    // A capacity of 1 makes the very first append grow the buffer.
    ASSERT_TRUE(text_stream_init(&stream, 1));
    std::string expected;
    for (int i = 0; i < 500; ++i) {
        ASSERT_TRUE(text_stream_append_fmt(&stream, "%d:%s;", i, "item"));
        expected += std::to_string(i) + ":item;";
    }
    std::string long_part(100000, 'x');
    ASSERT_TRUE(text_stream_append_fmt(&stream, "%s", long_part.c_str()));
    expected += long_part;

    EXPECT_EQ(stream.length, expected.size());
    // Capacity stays above length, leaving room for the terminator.
    EXPECT_GT(stream.capacity, stream.length);
    EXPECT_EQ(take_text(stream), expected);
}

TEST(TextStream, GetHandsTheTextOverAndLeavesTheStreamEmpty) {
    text_stream stream;
    ASSERT_TRUE(text_stream_init(&stream, 64));
    ASSERT_TRUE(text_stream_append_fmt(&stream, "first %s", "part"));
    EXPECT_EQ(take_text(stream), "first part");
    // After get the buffer belongs to the caller; the next append starts a new one.
    EXPECT_EQ(stream.buffer, nullptr);
    EXPECT_EQ(stream.length, 0u);

    ASSERT_TRUE(text_stream_append_fmt(&stream, "second"));
    EXPECT_EQ(take_text(stream), "second");
    EXPECT_EQ(take_text(stream), "");
    text_stream_finalize(&stream);
}

TEST(TextStream, ZeroedStreamWorksWithoutInit) {
    text_stream stream = {};
    EXPECT_EQ(take_text(stream), "");
    ASSERT_TRUE(text_stream_append_fmt(&stream, "%c%c", 'o', 'k'));
    EXPECT_STREQ(stream.buffer, "ok");
    text_stream_finalize(&stream);
    EXPECT_EQ(stream.buffer, nullptr);
    // A second finalize on an already finalized stream must do no harm.
    text_stream_finalize(&stream);
}

}  // namespace
