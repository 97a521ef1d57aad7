// A captured sample as the page and the --capture lines give it: its source time (UTC, to the
// nanosecond, and times no calendar holds), its writer, its fields or its bytes, and a decoding
// error kept beside what was decoded.
#include <gtest/gtest.h>

#include "captured_text.h"
#include "hex_bytes.h"

namespace capture {
namespace {

TEST(CapturedText, SourceTimesAreUtcToTheNanosecondOrPlainSeconds) {
    struct Case {
        dds_Time_t time;
        const char *text;
    };
    // A negative second count or a nanosecond count of a billion or more falls back to plain "s
    // ns" text. The largest 32-bit second still renders as a calendar time.
    const Case cases[] = {
        {{0, 0}, "1970-01-01T00:00:00.000000000Z"},
        {{1797189601, 123456789}, "2026-12-13T19:20:01.123456789Z"},
        {{-1, 5}, "-1 s 5 ns"},
        {{5, 1000000000}, "5 s 1000000000 ns"},
        {{INT32_MAX, 999999999}, "2038-01-19T03:14:07.999999999Z"},
    };
    for (const Case &c : cases) EXPECT_EQ(source_time_text(c.time), c.text) << c.time.sec;
}

CapturedSample sample_of(const std::vector<uint8_t> &bytes) {
    // Time and writer are fixed, so only the bytes vary between samples. Nanosecond 5 shows as
    // ".000000005", and the 16 writer bytes show as four groups of eight hex digits.
    CapturedSample sample{{1797189601, 5}, {{127, 0, 0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 1, 2}}, bytes};
    return sample;
}

TEST(CapturedText, ATypedSampleShowsItsFieldsUnderItsTimeAndWriter) {
    TypePtr type = structure_type("Counter", Extensibility::Final,
                                  {{"id", primitive_type(TypeKind::Int32), true}, {"label", string_type()}});
    // The first four bytes are the header that comes before the member values, which the expected
    // lines show as id 7 and label "hi".
    CapturedSample sample = sample_of(bytes("00 01 00 00  07 00 00 00  03 00 00 00 68 69 00"));
    EXPECT_EQ(sample_page_lines(sample, type.get()),
              (std::vector<std::string>{"2026-12-13T19:20:01.000000005Z  writer 7f000001 01020304 05060708 00000102",
                                        "  id (key): 7", "  label: \"hi\""}));
    EXPECT_EQ(sample_json(sample, type.get()).dump(),
              R"({"source_timestamp":"2026-12-13T19:20:01.000000005Z","writer":"7f000001 01020304 05060708 00000102",)"
              R"("sample":{"id":7,"label":"hi"}})");

    // The bytes end inside the label, so decoding stops there. The id is still decoded, and the
    // error names the label member.
    CapturedSample cut = sample_of(bytes("00 01 00 00  07 00 00 00  09 00 00 00 68"));
    nlohmann::ordered_json json = sample_json(cut, type.get());
    EXPECT_EQ(json["sample"]["id"], 7) << "what came before the error is kept";
    EXPECT_NE(json["error"].get<std::string>().find("label"), std::string::npos) << json.dump();
    // The error is added as the last page line, under a warning sign with two spaces of indent.
    EXPECT_EQ(sample_page_lines(cut, type.get()).back().rfind("  ⚠ ", 0), 0u);
}

TEST(CapturedText, WithoutATypeTheBytesShowAsHex) {
    // With no type, the page shows a hex dump: the offset, the bytes, then printable characters,
    // with '.' for the rest.
    CapturedSample sample = sample_of(bytes("00 01 00 00 41 42 0a ff"));
    EXPECT_EQ(sample_page_lines(sample, nullptr),
              (std::vector<std::string>{"2026-12-13T19:20:01.000000005Z  writer 7f000001 01020304 05060708 00000102",
                                        "  00000000  00 01 00 00 41 42 0a ff                          |....AB..|"}));
    // In JSON, the bytes, header included, form one run of lowercase hex with no spaces.
    EXPECT_EQ(sample_json(sample, nullptr)["bytes"], "0001000041420aff");
}

}  // namespace
}  // namespace capture
