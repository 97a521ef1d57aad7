// Captured samples rendered against their types: a table of serialized bytes written by hand from
// the CDR rules (XCDR1 and XCDR2, both byte orders, each extensibility), the lines of the page and
// the JSON of each, then hostile and truncated bytes, which give what came before and one error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hex_bytes.h"
#include "sample_render.h"

using namespace capture;

namespace {

// Shorthand used by every type builder below; each call asks primitive_type for a type of the
// given kind.
TypePtr of(TypeKind kind) { return primitive_type(kind); }

// struct Pose { int8 flag; Point position; } with struct Point { double x; double y; }
TypePtr pose_type() {
    // Point's doubles make the three Pose rows differ: after the one-byte flag, the XCDR1 rows pad
    // seven bytes so x starts 8 bytes after the header, while the XCDR2 row pads three so x starts
    // 4 bytes after it.
    const TypePtr point = structure_type("Point", Extensibility::Final,
                                         {{"x", of(TypeKind::Float64)}, {"y", of(TypeKind::Float64)}});
    return structure_type("Pose", Extensibility::Final, {{"flag", of(TypeKind::Int8)}, {"position", point}});
}
// A nested structure renders as its own "position:" line followed by its members indented two
// spaces; the double -2 renders as "-2" here but as "-2.0" in kPoseJson.
const std::vector<std::string> kPoseLines = {"flag: 1", "position:", "  x: 1.5", "  y: -2"};
const char *kPoseJson = R"({"flag":1,"position":{"x":1.5,"y":-2.0}})";

// BLUE is 7 rather than 2, so the value 5 used by later rows falls between enumerators and has to
// render by its number.
TypePtr color_type() { return enumeration_type("Color", {{"RED", 0}, {"GREEN", 1}, {"BLUE", 7}}); }

// struct Mixed { sequence<int16> values; int32 grid[2][2]; Color color; string name; sequence<octet> data; }
TypePtr mixed_type() {
    // The two-byte int16 elements come before the four-byte int32 grid, so alignment is exercised:
    // in sequence_array_enum_string_octets the length 3 and three int16 values are followed by "00
    // 00" padding before the grid.
    return structure_type("Mixed", Extensibility::Final,
                          {{"values", sequence_type(of(TypeKind::Int16))},
                           {"grid", array_type(of(TypeKind::Int32), {2, 2})},
                           {"color", color_type()},
                           {"name", string_type()},
                           {"data", sequence_type(of(TypeKind::Octet))}});
}

// struct Extremes { int8 a; int64 low; uint64 high; float f; double d; }
TypePtr extremes_type() {
    // An int8 placed before an int64 makes the two encodings pad differently: the XCDR1 big-endian
    // row fills seven bytes after "80" and the XCDR2 little-endian row fills three.
    return structure_type("Extremes", Extensibility::Final,
                          {{"a", of(TypeKind::Int8)}, {"low", of(TypeKind::Int64)}, {"high", of(TypeKind::UInt64)},
                           {"f", of(TypeKind::Float32)}, {"d", of(TypeKind::Float64)}});
}
// Both Extremes rows expect these same lines, so the byte order read from the header must be
// applied to every member; the float32 renders as 0.1 and the NaN double as NaN.
const std::vector<std::string> kExtremesLines = {"a: -128", "low: -9223372036854775808", "high: 18446744073709551615",
                                                 "f: 0.1", "d: NaN"};
// JSON numbers cannot hold NaN, so d is expected as the text "NaN", while the int64 and uint64
// extremes stay exact integers.
const char *kExtremesJson = R"({"a":-128,"low":-9223372036854775808,"high":18446744073709551615,"f":0.1,"d":"NaN"})";

// @appendable struct Version { int16 a; int32 b; }, alone and inside a final struct.
TypePtr appendable_type() {
    // In XCDR2 this type is prefixed by a DHEADER giving its size in bytes; the appendable rows
    // use that size to show readers of shorter and longer samples.
    return structure_type("Version", Extensibility::Appendable, {{"a", of(TypeKind::Int16)}, {"b", of(TypeKind::Int32)}});
}

// @mutable struct Tagged { @id(1) int32 a; @id(2) string s; @id(3) int64 big; }
TypePtr mutable_type() {
    // Each member's third field is the key flag and the fourth its id; ids 1, 2 and 3 are what the
    // member headers in the mutable rows refer to.
    return structure_type("Tagged", Extensibility::Mutable,
                          {{"a", of(TypeKind::Int32), false, 1}, {"s", string_type(), false, 2},
                           {"big", of(TypeKind::Int64), false, 3}});
}
// Lines follow the order in which members appear in the bytes, not the declared order: both
// mutable rows write s before a.
const std::vector<std::string> kTaggedLines = {"s: \"hi\"", "a: 42", "big: 9223372036854775807"};

// union Shape switch (Color) { case RED: double radius; case GREEN: case BLUE: Point corner; default: string note; }
// without the default case when given false.
TypePtr shape_type(Extensibility extensibility, bool with_default) {
    // Unlike Pose's Point, this one holds int16 values, so the corner case occupies four bytes.
    const TypePtr point = structure_type("Point", Extensibility::Final,
                                         {{"x", of(TypeKind::Int16)}, {"y", of(TypeKind::Int16)}});
    // RED selects radius through label 0, and GREEN and BLUE both select corner through labels 1
    // and 7; a discriminator of 5 matches no label.
    std::vector<UnionCase> cases = {{{"radius", of(TypeKind::Float64)}, {0}}, {{"corner", point}, {1, 7}}};
    // The trailing true marks note as the default case with no labels; without it, a discriminator
    // matching no label yields only the discriminator line, as
    // union_without_a_case_for_its_discriminator expects.
    if (with_default) cases.push_back({{"note", string_type()}, {}, true});
    // Wrapping the union in a final struct is what makes it render as a nested "shape:" block and
    // makes errors name paths like 'shape.radius'.
    return structure_type("Drawing", Extensibility::Final,
                          {{"shape", union_type("Shape", extensibility, color_type(), cases)}});
}

// One case for the parameterised test: the type, the sample as hex, the expected lines, the
// expected JSON, and the decode limits.
struct Row {
    const char *name;
    TypePtr type;
    std::string hex;
    std::vector<std::string> lines;
    const char *json;  // nullptr: not compared
    // Default-constructed limits apply unless a row passes cut_at.
    DecodeLimits limits = {};
};

// Lets googletest name a failing case by its row name instead of printing the struct's bytes.
void PrintTo(const Row &row, std::ostream *out) { *out << row.name; }

class SampleRender : public testing::TestWithParam<Row> {};

// Both renderings come from one decoded sample, so each row checks that lines and JSON agree about
// what was read.
TEST_P(SampleRender, LinesAndJson) {
    const Row &row = GetParam();
    const std::vector<uint8_t> data = bytes(row.hex);
    // Bad bytes must not throw: the hostile rows expect the decoded sample to carry the error,
    // which render_lines appends as a final "⚠" line.
    const DecodedSample sample = decode_sample(*row.type, data.data(), data.size(), row.limits);
    EXPECT_EQ(render_lines(sample), row.lines);
    if (row.json) {
        EXPECT_EQ(render_json(sample.root).dump(), row.json);
    }
}

// max_items limits how many elements of a list are shown and max_octets how many bytes of an octet
// sequence; with cut_at(3, 2), long_sequences_cut shows 3 of 5 int32 values and 2 of 5 octets,
// then counts the rest as "… 2 more" and "… 3 more".
DecodeLimits cut_at(size_t items, size_t octets) {
    DecodeLimits limits;
    limits.max_items = items;
    limits.max_octets = octets;
    return limits;
}

// As the row names pair them, the first two bytes pick the encoding: 00 01 XCDR1 little-endian, 00
// 00 XCDR1 big-endian, 00 07 XCDR2 little-endian, 00 09 delimited, 00 0b and 00 0a parameter lists
// in the two byte orders, 00 03 XCDR1 parameter list. Byte offsets in errors count from the start
// of the data, header included.
const Row kWellFormed[] = {
    {"nested_struct_xcdr1_le_aligns_doubles_to_8", pose_type(),
     "00 01 00 00  01 00 00 00 00 00 00 00  00 00 00 00 00 00 f8 3f  00 00 00 00 00 00 00 c0", kPoseLines, kPoseJson},
    {"nested_struct_xcdr1_be", pose_type(),
     "00 00 00 00  01 00 00 00 00 00 00 00  3f f8 00 00 00 00 00 00  c0 00 00 00 00 00 00 00", kPoseLines, kPoseJson},
    {"nested_struct_xcdr2_le_aligns_doubles_to_4", pose_type(),
     "00 07 00 00  01 00 00 00  00 00 00 00 00 00 f8 3f  00 00 00 00 00 00 00 c0", kPoseLines, kPoseJson},
    {"sequence_array_enum_string_octets", mixed_type(),
     "00 07 00 00  03 00 00 00 01 00 02 00 ff ff 00 00  01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00"
     "  07 00 00 00  05 00 00 00 61 22 0a 01 00 00 00 00  03 00 00 00 de ad 01",
     {"values: [1, 2, -1]", "grid:", "  [0]: [1, 2]", "  [1]: [3, 4]", "color: BLUE", R"(name: "a\"\n\x01")",
      "data: de ad 01"},
     R"({"values":[1,2,-1],"grid":[[1,2],[3,4]],"color":"BLUE","name":"a\"\n\u0001","data":"dead01"})"},
    {"unknown_enumerator_by_number", structure_type("E", Extensibility::Final, {{"color", color_type()}}),
     "00 01 00 00  05 00 00 00", {"color: 5 (no enumerator)"}, R"({"color":5})"},
    {"enumeration_of_8_bits", structure_type("E", Extensibility::Final,
                                             {{"color", enumeration_type("Small", {{"ONE", 1}}, 8)},
                                              {"after", of(TypeKind::Int8)}}),
     "00 07 00 00  01 09", {"color: ONE", "after: 9"}, nullptr},
    {"invalid_utf8_and_control_characters",
     structure_type("T", Extensibility::Final, {{"text", string_type()}, {"c", of(TypeKind::Char)}}),
     "00 01 00 00  05 00 00 00 c3 a9 ff 1f 00  09", {R"(text: "é\xff\x1f")", R"(c: '\t')"},
     "{\"text\":\"\xc3\xa9\xef\xbf\xbd\\u001f\",\"c\":\"\\t\"}"},
    {"names_from_the_type_escaped",
     structure_type("N", Extensibility::Final,
                    {{"a\nb\xff", enumeration_type("E", {{"X\x01\xc3", 1}})}, {"s\\", string_type()}}),
     "00 01 00 00  01 00 00 00  ff ff ff ff", {R"(a\nb\xff: X\x01\xc3)", R"(⚠ string length 4294967295 larger than the 0 bytes that remain at byte 12 in 's\\')"},
     "{\"a\\nb\xef\xbf\xbd\":\"X\\u0001\xef\xbf\xbd\"}"},
    {"extremes_xcdr1_be", extremes_type(),
     "00 00 00 00  80 00 00 00 00 00 00 00  80 00 00 00 00 00 00 00  ff ff ff ff ff ff ff ff"
     "  3d cc cc cd 00 00 00 00  7f f8 00 00 00 00 00 00", kExtremesLines, kExtremesJson},
    {"extremes_xcdr2_le", extremes_type(),
     "00 07 00 00  80 00 00 00  00 00 00 00 00 00 00 80  ff ff ff ff ff ff ff ff"
     "  cd cc cc 3d  00 00 00 00 00 00 f8 7f", kExtremesLines, kExtremesJson},
    {"keyed_struct", structure_type("K", Extensibility::Final,
                                    {{"id", of(TypeKind::Int32), true}, {"label", string_type()}}),
     "00 01 00 00  05 00 00 00  01 00 00 00 00", {"id (key): 5", "label: \"\""}, R"({"id":5,"label":""})"},
    {"appendable_xcdr2_with_dheader", appendable_type(),
     "00 09 00 00  08 00 00 00  01 00 00 00 02 00 00 00", {"a: 1", "b: 2"}, R"({"a":1,"b":2})"},
    {"appendable_from_an_older_writer_lacks_members", appendable_type(),
     "00 09 00 00  02 00 00 00  01 00", {"a: 1"}, R"({"a":1})"},
    {"appendable_from_a_newer_writer_skips_the_rest",
     structure_type("Outer", Extensibility::Final, {{"inner", appendable_type()}, {"after", of(TypeKind::Int8)}}),
     "00 07 00 00  0c 00 00 00  01 00 00 00 02 00 00 00 ee ee ee ee  09", {"inner:", "  a: 1", "  b: 2", "after: 9"},
     R"({"inner":{"a":1,"b":2},"after":9})"},
    {"mutable_pl_cdr2_out_of_order_with_an_unknown_member", mutable_type(),
     "00 0b 00 00  28 00 00 00"
     "  02 00 00 50  03 00 00 00 68 69 00 00"  // s, length code 5: 4 + its length
     "  09 00 00 20  ee ee ee ee"              // id 9, unknown: skipped
     "  01 00 00 20  2a 00 00 00"              // a
     "  03 00 00 30  ff ff ff ff ff ff ff 7f",  // big
     kTaggedLines, R"({"s":"hi","a":42,"big":9223372036854775807})"},
    {"mutable_pl_cdr2_with_a_separate_length", mutable_type(),
     "00 0a 00 00  00 00 00 0f  40 00 00 02  00 00 00 07  00 00 00 03 68 69 00", {"s: \"hi\""}, nullptr},
    {"mutable_pl_cdr_xcdr1", mutable_type(),
     "00 03 00 00  02 00 08 00 03 00 00 00 68 69 00 00  01 00 04 00 2a 00 00 00"
     "  01 3f 08 00 03 00 00 00 08 00 00 00 ff ff ff ff ff ff ff 7f  02 3f 00 00",
     kTaggedLines, nullptr},
    {"union_xcdr1_aligns_its_member_to_8", shape_type(Extensibility::Final, true),
     "00 01 00 00  00 00 00 00 00 00 00 00  00 00 00 00 00 00 04 40",
     {"shape:", "  discriminator: RED", "  radius: 2.5"}, R"({"shape":{"discriminator":"RED","radius":2.5}})"},
    {"union_xcdr2_case_of_two_labels", shape_type(Extensibility::Final, true),
     "00 07 00 00  07 00 00 00 03 00 fc ff", {"shape:", "  discriminator: BLUE", "  corner:", "    x: 3", "    y: -4"},
     nullptr},
    {"union_appendable_default_case", shape_type(Extensibility::Appendable, true),
     "00 07 00 00  0a 00 00 00 05 00 00 00 02 00 00 00 6e 00",
     {"shape:", "  discriminator: 5 (no enumerator)", "  note: \"n\""}, nullptr},
    {"union_without_a_case_for_its_discriminator", shape_type(Extensibility::Final, false),
     "00 07 00 00  05 00 00 00", {"shape:", "  discriminator: 5 (no enumerator)"}, nullptr},
    {"long_sequences_cut", structure_type("L", Extensibility::Final,
                                          {{"n", sequence_type(of(TypeKind::Int32))},
                                           {"o", sequence_type(of(TypeKind::UInt8))}}),
     "00 01 00 00  05 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00"
     "  05 00 00 00 01 02 03 04 05",
     {"n: [1, 2, 3, … 2 more]", "o: 01 02 … 3 more"}, R"({"n":[1,2,3,{"more":2}],"o":"0102 … 3 more"})",
     cut_at(3, 2)},
    {"sequence_of_structs_cut", structure_type("L", Extensibility::Final,
                                               {{"points", sequence_type(structure_type(
                                                               "P", Extensibility::Final, {{"v", of(TypeKind::Int8)}}))}}),
     "00 01 00 00  03 00 00 00 07 08 09", {"points:", "  [0]:", "    v: 7", "  … 2 more"},
     R"({"points":[{"v":7},{"more":2}]})", cut_at(1, 1)},
};
// Row names become the test names, so each must be unique and made only of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(WellFormed, SampleRender, testing::ValuesIn(kWellFormed),
                         [](const auto &info) { return std::string(info.param.name); });

// Each hostile row keeps every value decoded before the fault and ends with exactly one ⚠ line
// giving the offset and member path; for example, truncated_in_a_nested_member fails at byte 20 =
// 4 header + 8 for the padded flag + 8 for x, with only 3 bytes left for y.
const Row kHostile[] = {
    {"no_header", pose_type(), "00 01", {"⚠ no encapsulation header at byte 0"}, "{}"},
    {"unknown_encapsulation", pose_type(), "00 42 00 00 01", {"⚠ unknown encapsulation 0x0042 at byte 0"}, "{}"},
    {"truncated_in_a_nested_member", pose_type(),
     "00 01 00 00  01 00 00 00 00 00 00 00  00 00 00 00 00 00 f8 3f  00 00 00",
     {"flag: 1", "position:", "  x: 1.5", "⚠ truncated at byte 20 in 'position.y'"},
     R"({"flag":1,"position":{"x":1.5}})"},
    {"absurd_sequence_length", mixed_type(), "00 01 00 00  ff ff ff ff 01 00",
     {"values: []", "⚠ length 4294967295 larger than the 2 bytes that remain at byte 8 in 'values'"}, nullptr},
    {"string_longer_than_the_bytes", structure_type("S", Extensibility::Final, {{"s", string_type()}}),
     "00 01 00 00  10 00 00 00 61 00", {"⚠ string length 16 larger than the 2 bytes that remain at byte 8 in 's'"},
     nullptr},
    {"dheader_longer_than_the_bytes", appendable_type(), "00 09 00 00  40 00 00 00 01 00",
     {"⚠ delimited size 64 larger than the 2 bytes that remain at byte 8"}, "{}"},
    {"member_longer_than_the_bytes", mutable_type(), "00 0b 00 00  0c 00 00 00  01 00 00 40  ff ff ff 00 00 00 00 00",
     {"⚠ member size 16777215 larger than the 4 bytes that remain at byte 16"}, "{}"},
    {"truncated_union_member", shape_type(Extensibility::Final, true), "00 07 00 00  00 00 00 00  00 00",
     {"shape:", "  discriminator: RED", "⚠ truncated at byte 8 in 'shape.radius'"}, nullptr},
    {"mutable_union_not_decoded", shape_type(Extensibility::Mutable, true), "00 0b 00 00  00 00 00 00",
     {"shape: {}", "⚠ mutable unions are not decoded at byte 4 in 'shape'"}, R"({"shape":{}})"},
    {"error_in_a_sequence_element",
     structure_type("S", Extensibility::Final, {{"names", sequence_type(string_type())}}),
     "00 01 00 00  02 00 00 00  02 00 00 00 61 00 00 00  09 00 00 00",
     {"names: [\"a\"]", "⚠ string length 9 larger than the 0 bytes that remain at byte 20 in 'names[1]'"}, nullptr},
};
// The same test body is run over the hostile table, again with each row named for its case.
INSTANTIATE_TEST_SUITE_P(Hostile, SampleRender, testing::ValuesIn(kHostile),
                         [](const auto &info) { return std::string(info.param.name); });

// Nesting deeper than the limit stops with one error, whatever the type.
TEST(SampleRenderLimits, NestingDeeperThanTheLimit) {
    // Forty nested sequences around an int8 go deeper than the limit of 32 that the expected error
    // names.
    TypePtr type = of(TypeKind::Int8);
    for (int i = 0; i < 40; ++i) type = sequence_type(type);
    std::vector<uint8_t> data = bytes("00 01 00 00");
    // Each level holds one element, so the decoder descends one sequence per 4-byte length: after
    // the 4-byte header and 32 lengths, the next level starts at byte 4 + 32 × 4 = 132, where it
    // is refused.
    for (int i = 0; i < 40; ++i) data.insert(data.end(), {1, 0, 0, 0});
    const DecodedSample sample = decode_sample(*type, data.data(), data.size());
    // rfind at position 0 checks only the prefix, since the path goes on with more "[0]" steps
    // than are spelled out here.
    EXPECT_EQ(sample.error.rfind("nesting deeper than 32 at byte 132 in '[0][0]", 0), 0u) << sample.error;
}

TEST(SampleRenderLimits, CountlessEmptyElementsStopAtTheValueLimit) {
    // Empty elements take no bytes, so the check of a length against the bytes that remain cannot
    // stop a count of 0xffffffff of them; only the limit on values decoded ends the loop.
    const TypePtr type = structure_type(
        "S", Extensibility::Final, {{"e", sequence_type(structure_type("Empty", Extensibility::Final, {}))}});
    const std::vector<uint8_t> data = bytes("00 01 00 00  ff ff ff ff");
    const DecodedSample sample = decode_sample(*type, data.data(), data.size(), cut_at(1, 1));
    // With cut_at(1, 1), one element is shown and 999997 more are counted, so 999998 elements were
    // read before e[999998] exceeded 1000000 values.
    EXPECT_EQ(render_lines(sample),
              (std::vector<std::string>{"e:", "  [0]: {}", "  … 999997 more",
                                        "⚠ more than 1000000 values at byte 8 in 'e[999998]'"}));
}

// Eighteen bytes give one full line of 16 and a second line of 2.
TEST(HexDump, OffsetsHexAndPrintableCharacters) {
    std::vector<uint8_t> data = bytes("00 01 41 42 7f 20 7e 0a 00 00 00 00 00 00 00 00  ff 5a");
    // Offsets are eight hex digits; bytes from 0x20 to 0x7e print as themselves in the right
    // column and 0x00, 0x0a, 0x7f and 0xff as '.', and the short last line is padded so its column
    // starts where the full line's does.
    EXPECT_EQ(hex_dump(data.data(), data.size()),
              (std::vector<std::string>{
                  "00000000  00 01 41 42 7f 20 7e 0a 00 00 00 00 00 00 00 00  |..AB. ~.........|",
                  "00000010  ff 5a                                            |.Z|"}));
    // Zero bytes yield no lines at all rather than one empty line.
    EXPECT_TRUE(hex_dump(data.data(), 0).empty());
}

}  // namespace
