// Type descriptions in the DDS library's JSON read into types, and the types then used to decode a
// sample written by hand: what decoding gives shows that each kind, bound, id, key, label and
// extensibility was read. Then descriptions that are wrong, each refused with an error that says
// where and why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hex_bytes.h"
#include "sample_render.h"
#include "type_description.h"

using namespace capture;

namespace {

// A final structure "S" whose one member "m" has the given type.
std::string member_of(const std::string &type) {
    // The member has id 0 and no key, and the given type text is inserted verbatim, so its errors
    // appear under "members[0].type".
    return R"({"kind":"structure","name":"S","extensibility":"final","members":[{"name":"m","id":0,"key":false,"type":)" +
           type + "}]}";
}

// A final union "U" switching on the given discriminator, with the given cases.
std::string union_of(const std::string &discriminator, const std::string &cases) {
    // Discriminator and cases are inserted verbatim, so their errors appear under "discriminator"
    // and "cases[i]".
    return R"({"kind":"union","name":"U","extensibility":"final","discriminator":)" + discriminator +
           R"(,"cases":[)" + cases + "]}";
}

// Wraps an int8 in the given number of unbounded sequences, giving levels + 1 types in all: 63
// gives 64 and is read, 64 gives 65 and is refused.
std::string nested_sequences(int levels) {
    std::string type = R"({"kind":"int8"})";
    for (int i = 0; i < levels; ++i) type = R"({"kind":"sequence","bound":0,"element":)" + type + "}";
    return type;
}

// One member per primitive kind; only b is a key, so only its line carries "(key)".
const char *kPrimitives = R"({"kind":"structure","name":"Primitives","extensibility":"final","members":[
    {"name":"b","id":0,"key":true,"type":{"kind":"boolean"}},
    {"name":"o","id":1,"key":false,"type":{"kind":"octet"}},
    {"name":"c","id":2,"key":false,"type":{"kind":"char"}},
    {"name":"i8","id":3,"key":false,"type":{"kind":"int8"}},
    {"name":"u8","id":4,"key":false,"type":{"kind":"uint8"}},
    {"name":"i16","id":5,"key":false,"type":{"kind":"int16"}},
    {"name":"u16","id":6,"key":false,"type":{"kind":"uint16"}},
    {"name":"i32","id":7,"key":false,"type":{"kind":"int32"}},
    {"name":"u32","id":8,"key":false,"type":{"kind":"uint32"}},
    {"name":"i64","id":9,"key":false,"type":{"kind":"int64"}},
    {"name":"u64","id":10,"key":false,"type":{"kind":"uint64"}},
    {"name":"f32","id":11,"key":false,"type":{"kind":"float32"}},
    {"name":"f64","id":12,"key":false,"type":{"kind":"float64"}}]})";

// The string and sequence bounds of 8 and 4 are not exceeded by the sample; with bit_bound 8 the
// enumeration takes the single byte ff, read as the signed value -1, which is BLUE.
const char *kMixed = R"({"kind":"structure","name":"Mixed","extensibility":"final","members":[
    {"name":"name","id":0,"key":false,"type":{"kind":"string","bound":8}},
    {"name":"color","id":1,"key":false,"type":{"kind":"enumeration","name":"Color","bit_bound":8,
        "enumerators":[{"name":"RED","value":0},{"name":"BLUE","value":-1}]}},
    {"name":"grid","id":2,"key":false,"type":{"kind":"array","element":{"kind":"int16"},"dimensions":[2,2]}},
    {"name":"values","id":3,"key":false,"type":{"kind":"sequence","bound":4,"element":{"kind":"int32"}}},
    {"name":"data","id":4,"key":false,"type":{"kind":"sequence","bound":0,"element":{"kind":"octet"}}}]})";

// In the sample, the DHEADER of 12 covers the sequence's own DHEADER of 8, which covers a count of
// 1 and the 4 bytes of one Point.
const char *kPath = R"({"kind":"structure","name":"Path","extensibility":"appendable","members":[
    {"name":"points","id":0,"key":false,"type":{"kind":"sequence","bound":0,"element":
        {"kind":"structure","name":"Point","extensibility":"final","members":[
            {"name":"x","id":0,"key":false,"type":{"kind":"int16"}},
            {"name":"y","id":1,"key":false,"type":{"kind":"int16"}}]}}}]})";

// union switch (int32) { case 1: double radius; case 2: case 3: string note; default: int16 other; }
const char *kShape = R"({"kind":"structure","name":"Drawing","extensibility":"final","members":[
    {"name":"shape","id":0,"key":false,"type":{"kind":"union","name":"Shape","extensibility":"final",
        "discriminator":{"kind":"int32"},"cases":[
            {"name":"radius","id":1,"type":{"kind":"float64"},"labels":[1],"default":false},
            {"name":"note","id":2,"type":{"kind":"string","bound":0},"labels":[2,3],"default":false},
            {"name":"other","id":3,"type":{"kind":"int16"},"labels":[],"default":true}]}}]})";

// The appendable union's DHEADER of 3 covers the 2 bytes of the 16-bit enumeration discriminator
// and the 1 byte of the boolean.
const char *kChoice = R"({"kind":"structure","name":"Holder","extensibility":"final","members":[
    {"name":"choice","id":0,"key":false,"type":{"kind":"union","name":"Choice","extensibility":"appendable",
        "discriminator":{"kind":"enumeration","name":"Mode","bit_bound":16,
            "enumerators":[{"name":"OFF","value":0},{"name":"ON","value":1}]},
        "cases":[{"name":"on","id":1,"type":{"kind":"boolean"},"labels":[1],"default":false}]}}]})";

// @mutable struct Tagged { @id(5) int32 a; @id(2) string s; @key @id(9) int16 k; }
const char *kTagged = R"({"kind":"structure","name":"Tagged","extensibility":"mutable","members":[
    {"name":"a","id":5,"key":false,"type":{"kind":"int32"}},
    {"name":"s","id":2,"key":false,"type":{"kind":"string","bound":0}},
    {"name":"k","id":9,"key":true,"type":{"kind":"int16"}}]})";

// Fields the format does not name, at every level, from a later version of the library.
const char *kWithUnknownFields = R"({"kind":"structure","name":"F","extensibility":"final","doc":"x",
    "future":{"deep":[[[{}]]]},"members":[
    {"name":"v","id":0,"key":false,"unit":"m","type":{"kind":"int32","annotations":[1,2]}}]})";

// One accepted description with a sample written for it and the lines it must decode to; no JSON
// is compared here.
struct GoodRow {
    const char *name;
    std::string description;
    std::string hex;
    std::vector<std::string> lines;
};

// Lets googletest name a failing case by its row name.
void PrintTo(const GoodRow &row, std::ostream *out) { *out << row.name; }

class GoodDescription : public testing::TestWithParam<GoodRow> {};

// A description passes only when a type comes back and the error is empty; the sample is then
// decoded with default limits.
TEST_P(GoodDescription, DecodesTheSampleAsTheTypeSays) {
    const GoodRow &row = GetParam();
    const ParsedType parsed = parse_type_description(row.description);
    // ASSERT rather than EXPECT, so a refused description ends the test before the null type is
    // dereferenced.
    ASSERT_TRUE(parsed.type) << parsed.error;
    EXPECT_EQ(parsed.error, "");
    const std::vector<uint8_t> data = bytes(row.hex);
    EXPECT_EQ(render_lines(decode_sample(*parsed.type, data.data(), data.size())), row.lines);
}

// every_primitive_kind_xcdr2 checks alignment too: a pad byte follows u8 so i16 starts at offset
// 6, and i64 starts at offset 20 because XCDR2 aligns 8-byte values to 4. In the mutable row, k's
// 2 bytes are followed by 2 pad bytes, and 28 = 8 + 12 + 8 is the DHEADER.
const GoodRow kGood[] = {
    {"every_primitive_kind_xcdr2", kPrimitives,
     "00 07 00 00  01 ff 7a fe c8 00 fd ff  ff ff 00 00 fc ff ff ff  ff ff ff ff"
     "  fb ff ff ff ff ff ff ff  ff ff ff ff ff ff ff ff  00 00 c0 3f  00 00 00 00 00 00 d0 bf",
     {"b (key): true", "o: 255", "c: 'z'", "i8: -2", "u8: 200", "i16: -3", "u16: 65535", "i32: -4",
      "u32: 4294967295", "i64: -5", "u64: 18446744073709551615", "f32: 1.5", "f64: -0.25"}},
    {"string_enumeration_array_sequences_xcdr1", kMixed,
     "00 01 00 00  03 00 00 00 68 69 00 ff  01 00 02 00 03 00 04 00  02 00 00 00 0a 00 00 00 0b 00 00 00"
     "  02 00 00 00 de ad",
     {"name: \"hi\"", "color: BLUE", "grid:", "  [0]: [1, 2]", "  [1]: [3, 4]", "values: [10, 11]", "data: de ad"}},
    {"appendable_struct_with_a_sequence_of_structures", kPath,
     "00 09 00 00  0c 00 00 00  08 00 00 00 01 00 00 00 01 00 fe ff",
     {"points:", "  [0]:", "    x: 1", "    y: -2"}},
    {"union_case_of_two_labels", kShape, "00 07 00 00  03 00 00 00 03 00 00 00 61 62 00",
     {"shape:", "  discriminator: 3", "  note: \"ab\""}},
    {"union_default_case", kShape, "00 07 00 00  09 00 00 00 07 00", {"shape:", "  discriminator: 9", "  other: 7"}},
    {"appendable_union_on_an_enumeration", kChoice, "00 07 00 00  03 00 00 00 01 00 01",
     {"choice:", "  discriminator: ON", "  on: true"}},
    {"mutable_struct_members_found_by_id", kTagged,
     "00 0b 00 00  1c 00 00 00"
     "  09 00 00 10 07 00 00 00"    // k: id 9, 2 bytes
     "  02 00 00 50 03 00 00 00 68 69 00 00"  // s: id 2, length code 5
     "  05 00 00 20 2a 00 00 00",  // a: id 5, 4 bytes
     {"k (key): 7", "s: \"hi\"", "a: 42"}},
    {"unknown_fields_ignored", kWithUnknownFields, "00 01 00 00  2a 00 00 00", {"v: 42"}},
};
// Row names become the test names, so each must be unique and an identifier.
INSTANTIATE_TEST_SUITE_P(TypeDescription, GoodDescription, testing::ValuesIn(kGood),
                         [](const auto &info) { return std::string(info.param.name); });

// One refused description and a fragment its error must contain.
struct BadRow {
    const char *name;
    std::string description;
    const char *error;  // a fragment of the expected error
};

void PrintTo(const BadRow &row, std::ostream *out) { *out << row.name; }

class BadDescription : public testing::TestWithParam<BadRow> {};

// Both checks are needed: no type must come back, and the error must say where and why; the full
// error is printed when the fragment is not found.
TEST_P(BadDescription, RefusedWithWhereAndWhy) {
    const BadRow &row = GetParam();
    const ParsedType parsed = parse_type_description(row.description);
    EXPECT_FALSE(parsed.type);
    EXPECT_NE(parsed.error.find(row.error), std::string::npos) << parsed.error;
}

// Builds count int8 members named m0, m1, … with ids matching their index, so names and ids never
// repeat and only the count can fail; 10001 is one past the limit the expected error names.
std::string many_members(size_t count) {
    std::string members;
    for (size_t i = 0; i < count; ++i)
        members += std::string(i ? "," : "") + R"({"name":"m)" + std::to_string(i) + R"(","id":)" + std::to_string(i) +
                   R"(,"key":false,"type":{"kind":"int8"}})";
    return R"({"kind":"structure","name":"S","extensibility":"final","members":[)" + members + "]}";
}

// As a discriminator, int8 limits labels to -128 to 127, which label_outside_the_discriminator
// exceeds with 300.
const char *kInt8 = R"({"kind":"int8"})";
// A valid case with label 1; label_of_two_cases and case_name_twice follow it with a second case
// that repeats its label or its name.
const char *kCaseOne = R"({"name":"a","id":1,"type":{"kind":"int8"},"labels":[1],"default":false})";

// Error paths use "." and "[i]" from the root. Worked limits: the 0xff byte follows the nine
// characters {"kind":" so the parser reports column 10; 268435456 is 2^28, one past the largest
// id; 2^64 fits no integer and so is "not an integer"; 65536 × 32768 = 2147483648 elements is
// still allowed and × 2 at dimensions[2] is not; 33 dimensions fail at index 32.
const BadRow kBad[] = {
    {"invalid_json", R"({"kind":"int32",)", "invalid JSON: parse error at line 1"},
    {"invalid_utf8", "{\"kind\":\"\xff\"}", "invalid JSON: parse error at line 1, column 10: syntax error"},
    {"number_beyond_a_double", R"({"kind":"int8","extra":1e99999})", "invalid JSON: number overflow parsing"},
    {"not_an_object", "[1]", "not a JSON object"},
    {"kind_missing", "{}", "kind: missing"},
    {"kind_not_a_text", R"({"kind":3})", "kind: not a text"},
    {"unknown_kind_deep_inside",
     R"({"kind":"structure","name":"S","extensibility":"final","members":[
         {"name":"a","id":0,"key":false,"type":{"kind":"int8"}},
         {"name":"b","id":1,"key":false,"type":{"kind":"int8"}},
         {"name":"c","id":2,"key":false,"type":{"kind":"sequence","bound":0,"element":{"kind":"wstring"}}}]})",
     R"(members[2].type.element: unknown kind "wstring")"},
    {"long_unknown_kind_cut_between_characters", R"({"kind":"aéééééééééééééééééééééééééééééé"})",
     "unknown kind \"aééééééééééééééééééé…\""},
    {"control_characters_escaped", R"({"kind":"a\nb"})", R"(unknown kind "a\nb")"},
    {"unknown_extensibility",
     R"({"kind":"structure","name":"S","extensibility":"open","members":[]})",
     R"(extensibility: unknown extensibility "open")"},
    {"structure_name_missing", R"({"kind":"structure","extensibility":"final","members":[]})", "name: missing"},
    {"members_not_an_array", R"({"kind":"structure","name":"S","extensibility":"final","members":{}})",
     "members: not an array"},
    {"member_not_an_object", R"({"kind":"structure","name":"S","extensibility":"final","members":[3]})",
     "members[0]: not a JSON object"},
    {"member_id_missing", R"({"kind":"structure","name":"S","extensibility":"final","members":[
         {"name":"a","key":false,"type":{"kind":"int8"}}]})", "members[0].id: missing"},
    {"key_not_a_boolean", R"({"kind":"structure","name":"S","extensibility":"final","members":[
         {"name":"a","id":0,"key":1,"type":{"kind":"int8"}}]})", "members[0].key: not true or false"},
    {"member_id_over_28_bits", R"({"kind":"structure","name":"S","extensibility":"final","members":[
         {"name":"a","id":268435456,"key":false,"type":{"kind":"int8"}}]})",
     "members[0].id: 268435456 is not between 0 and 268435455"},
    {"member_name_twice", R"({"kind":"structure","name":"S","extensibility":"final","members":[
         {"name":"a","id":0,"key":false,"type":{"kind":"int8"}},
         {"name":"a","id":1,"key":false,"type":{"kind":"int8"}}]})",
     R"(members[1].name: "a" repeats an earlier member's name)"},
    {"member_id_twice", R"({"kind":"structure","name":"S","extensibility":"mutable","members":[
         {"name":"a","id":4,"key":false,"type":{"kind":"int8"}},
         {"name":"b","id":4,"key":false,"type":{"kind":"int8"}}]})",
     "members[1].id: 4 repeats an earlier member's id"},
    {"too_many_members", many_members(10001), "members: 10001 items, more than 10000"},
    {"negative_bound", member_of(R"({"kind":"string","bound":-1})"),
     "members[0].type.bound: -1 is not between 0 and 4294967295"},
    {"bound_over_32_bits", member_of(R"({"kind":"sequence","bound":4294967296,"element":{"kind":"int8"}})"),
     "members[0].type.bound: 4294967296 is not between 0 and 4294967295"},
    {"bound_over_64_bits", member_of(R"({"kind":"string","bound":18446744073709551616})"),
     "members[0].type.bound: not an integer"},
    {"bound_not_whole", member_of(R"({"kind":"string","bound":2.5})"), "members[0].type.bound: not an integer"},
    {"sequence_element_missing", member_of(R"({"kind":"sequence","bound":0})"), "members[0].type.element: missing"},
    {"types_nested_too_deep", nested_sequences(64), "types nested more than 64 deep"},
    {"no_dimensions", member_of(R"({"kind":"array","element":{"kind":"int8"},"dimensions":[]})"),
     "members[0].type.dimensions: no dimensions"},
    {"dimension_of_zero", member_of(R"({"kind":"array","element":{"kind":"int8"},"dimensions":[2,0]})"),
     "members[0].type.dimensions[1]: 0 is not between 1 and 4294967295"},
    {"absurd_number_of_elements",
     member_of(R"({"kind":"array","element":{"kind":"int8"},"dimensions":[65536,32768,2]})"),
     "members[0].type.dimensions[2]: more than 2147483648 elements in all"},
    {"too_many_dimensions",
     member_of(R"({"kind":"array","element":{"kind":"int8"},"dimensions":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,
                  1,1,1,1,1,1,1,1,1,1,1,1,1]})"),
     "members[0].type.dimensions[32]: more than 32 dimensions"},
    {"bit_bound_of_zero", R"({"kind":"enumeration","name":"E","bit_bound":0,"enumerators":[]})",
     "bit_bound: 0 is not between 1 and 32"},
    {"enumerator_wider_than_its_bit_bound",
     R"({"kind":"enumeration","name":"E","bit_bound":8,"enumerators":[{"name":"A","value":128}]})",
     "enumerators[0].value: 128 is not between -128 and 127"},
    {"enumerator_over_32_bits",
     R"({"kind":"enumeration","name":"E","bit_bound":32,"enumerators":[{"name":"A","value":2147483648}]})",
     "enumerators[0].value: 2147483648 is not between -2147483648 and 2147483647"},
    {"enumerator_value_twice",
     R"({"kind":"enumeration","name":"E","bit_bound":32,"enumerators":[{"name":"A","value":1},{"name":"B","value":1}]})",
     "enumerators[1].value: 1 repeats an earlier enumerator's value"},
    {"enumerator_name_missing", R"({"kind":"enumeration","name":"E","bit_bound":32,"enumerators":[{"value":1}]})",
     "enumerators[0].name: missing"},
    {"union_on_a_float", union_of(R"({"kind":"float32"})", kCaseOne), "discriminator: a union cannot switch on a float32"},
    {"union_on_a_structure",
     union_of(R"({"kind":"structure","name":"S","extensibility":"final","members":[]})", kCaseOne),
     "discriminator: a union cannot switch on a structure"},
    {"label_outside_the_discriminator",
     union_of(kInt8, R"({"name":"a","id":1,"type":{"kind":"int8"},"labels":[300],"default":false})"),
     "cases[0].labels[0]: 300 is not between -128 and 127"},
    {"label_outside_an_enumeration_discriminator",
     union_of(R"({"kind":"enumeration","name":"E","bit_bound":16,"enumerators":[]})",
              R"({"name":"a","id":1,"type":{"kind":"int8"},"labels":[-40000],"default":false})"),
     "cases[0].labels[0]: -40000 is not between -32768 and 32767"},
    {"label_not_an_integer",
     union_of(kInt8, R"({"name":"a","id":1,"type":{"kind":"int8"},"labels":["1"],"default":false})"),
     "cases[0].labels[0]: not an integer"},
    {"label_of_two_cases",
     union_of(kInt8, std::string(kCaseOne) +
                         R"(,{"name":"b","id":2,"type":{"kind":"int8"},"labels":[2,1],"default":false})"),
     "cases[1].labels[1]: label 1 repeats an earlier case's label"},
    {"case_name_twice",
     union_of(kInt8, std::string(kCaseOne) +
                         R"(,{"name":"a","id":2,"type":{"kind":"int8"},"labels":[2],"default":false})"),
     R"(cases[1].name: "a" repeats an earlier case's name)"},
    {"two_default_cases",
     union_of(kInt8, R"({"name":"a","id":1,"type":{"kind":"int8"},"labels":[],"default":true},
                        {"name":"b","id":2,"type":{"kind":"int8"},"labels":[],"default":true})"),
     "cases[1].default: a second default case"},
    {"default_missing", union_of(kInt8, R"({"name":"a","id":1,"type":{"kind":"int8"},"labels":[1]})"),
     "cases[0].default: missing"},
};
// Row names become the test names, so each must be unique and an identifier.
INSTANTIATE_TEST_SUITE_P(TypeDescription, BadDescription, testing::ValuesIn(kBad),
                         [](const auto &info) { return std::string(info.param.name); });

// Sixty-three sequences around an int8 make 64 levels, the most accepted; together with
// types_nested_too_deep this fixes the limit from both sides.
TEST(TypeDescriptionLimits, SixtyFourLevelsOfTypesRead) {
    const ParsedType parsed = parse_type_description(nested_sequences(63));
    EXPECT_TRUE(parsed.type) << parsed.error;
}

// The error is shown as text: it must be valid UTF-8 whatever bytes the input held.
TEST(TypeDescriptionErrors, InvalidBytesOfTheInputAreNotRepeated) {
    // Invalid bytes sit both inside the kind text and after the closing brace (a lone c3), so
    // neither a parse error nor a quoted kind could repeat them without producing invalid UTF-8.
    const ParsedType parsed = parse_type_description("{\"kind\":\"\xff\xfe\"} \xc3");
    EXPECT_FALSE(parsed.type);
    // Checks more than valid UTF-8: every byte of the error for this input must be below 0x80, so
    // the error is plain ASCII.
    for (const char c : parsed.error) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << parsed.error;
}

}  // namespace
