/*
 * Checks the C configuration document reader through its public calls: each test writes YAML into
 * a file in the fixture's folder, loads it with config_doc_create and queries it by
 * slash-separated path. The cases fix which typed readings a scalar allows, how paths step through
 * mappings and sequences, the order of keys, who owns the returned texts, and the single error
 * line plus NULL result for files that cannot be read. The fixture keeps every document it loads
 * and destroys them together at its end, so pointers handed out by getters stay valid for the
 * whole test.
 */
#include <gtest/gtest.h>
#include <norvadds/config_doc.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "test_support.h"

using test_support::capture_stdout;
using test_support::TempDir;

namespace {

// All four integer widths; a scalar in range for every one of them carries all these bits.
constexpr uint32_t INTEGERS =
    CONFIG_DOC_INT32 | CONFIG_DOC_UINT32 | CONFIG_DOC_INT64 | CONFIG_DOC_UINT64;
// A decimal number also reads as a double and, like any plain scalar, as text.
constexpr uint32_t NUMBER_TEXT = CONFIG_DOC_DOUBLE | CONFIG_DOC_STRING;

// Parses content written to a temporary file; the document outlives the folder's removal
// because it keeps nothing of the file.
class ConfigDocTest : public ::testing::Test {
protected:
    // The document is recorded before it is returned, so the destructor frees it even when a later
    // ASSERT ends the test early.
    config_doc *load(const std::string &content) {
        config_doc *doc = config_doc_create(dir_.write("config.yaml", content).c_str());
        docs_.push_back(doc);
        return doc;
    }
    ~ConfigDocTest() override {
        for (config_doc *doc : docs_) config_doc_destroy(doc);
    }

    TempDir dir_;
    std::vector<config_doc *> docs_;
};

// One scalar as written in YAML and the exact set of bits it must report.
struct ScalarCase {
    const char *yaml;
    uint32_t datatypes;
};

// Integer bits follow the range: 2147483648 is one past the int32 maximum, so it keeps only the
// other three widths, and -1 loses both unsigned ones. Hex counts as an integer but not a double,
// an overflowing 1e999 and nan are text only, as are quoted and block scalars. Empty, null forms
// and collections report no bits at all.
const ScalarCase SCALAR_CASES[] = {
    {"10", INTEGERS | NUMBER_TEXT},
    {"+7", INTEGERS | NUMBER_TEXT},
    {"0", INTEGERS | NUMBER_TEXT},
    {"-1", CONFIG_DOC_INT32 | CONFIG_DOC_INT64 | NUMBER_TEXT},
    {"2147483647", INTEGERS | NUMBER_TEXT},
    {"2147483648", CONFIG_DOC_UINT32 | CONFIG_DOC_INT64 | CONFIG_DOC_UINT64 | NUMBER_TEXT},
    {"-2147483648", CONFIG_DOC_INT32 | CONFIG_DOC_INT64 | NUMBER_TEXT},
    {"-2147483649", CONFIG_DOC_INT64 | NUMBER_TEXT},
    {"4294967295", CONFIG_DOC_UINT32 | CONFIG_DOC_INT64 | CONFIG_DOC_UINT64 | NUMBER_TEXT},
    {"5000000000", CONFIG_DOC_INT64 | CONFIG_DOC_UINT64 | NUMBER_TEXT},
    {"9223372036854775808", CONFIG_DOC_UINT64 | NUMBER_TEXT},
    {"-9223372036854775808", CONFIG_DOC_INT64 | NUMBER_TEXT},
    {"-9223372036854775809", NUMBER_TEXT},
    {"18446744073709551615", CONFIG_DOC_UINT64 | NUMBER_TEXT},
    {"18446744073709551616", NUMBER_TEXT},
    {"0x1F", INTEGERS | CONFIG_DOC_STRING},
    {"0xffffffff", CONFIG_DOC_UINT32 | CONFIG_DOC_INT64 | CONFIG_DOC_UINT64 | CONFIG_DOC_STRING},
    {"-0x10", CONFIG_DOC_INT32 | CONFIG_DOC_INT64 | CONFIG_DOC_STRING},
    {"0x", CONFIG_DOC_STRING},
    {"0xg1", CONFIG_DOC_STRING},
    {"+-5", CONFIG_DOC_STRING},
    {"1.5", NUMBER_TEXT},
    {"-2.5e3", NUMBER_TEXT},
    {"1e999", CONFIG_DOC_STRING},
    {"nan", CONFIG_DOC_STRING},
    {"12abc", CONFIG_DOC_STRING},
    {"abc", CONFIG_DOC_STRING},
    {"true", CONFIG_DOC_BOOL | CONFIG_DOC_STRING},
    {"FALSE", CONFIG_DOC_BOOL | CONFIG_DOC_STRING},
    {"Yes", CONFIG_DOC_BOOL | CONFIG_DOC_STRING},
    {"no", CONFIG_DOC_BOOL | CONFIG_DOC_STRING},
    {"oN", CONFIG_DOC_BOOL | CONFIG_DOC_STRING},
    {"off", CONFIG_DOC_BOOL | CONFIG_DOC_STRING},
    {"'10'", CONFIG_DOC_STRING},
    {"\"true\"", CONFIG_DOC_STRING},
    {"'null'", CONFIG_DOC_STRING},
    {"''", CONFIG_DOC_STRING},
    {"|\n    10", CONFIG_DOC_STRING},
    {"", 0},
    {"~", 0},
    {"null", 0},
    {"Null", 0},
    {"NULL", 0},
    {"[1]", 0},
    {"{a: 1}", 0},
};

TEST_F(ConfigDocTest, DatatypesFollowTheScalarText) {
    std::string yaml = "values:\n";
    // All cases go into one sequence, so case i is read at /values/i; the empty case becomes a
    // null item.
    for (const ScalarCase &item : SCALAR_CASES) yaml += std::string("  - ") + item.yaml + "\n";
    config_doc *doc = load(yaml);
    ASSERT_NE(doc, nullptr);
    for (size_t i = 0; i < std::size(SCALAR_CASES); ++i) {
        std::string path = "/values/" + std::to_string(i);
        SCOPED_TRACE(SCALAR_CASES[i].yaml);
        uint32_t datatypes = config_doc_get_datatypes(doc, path.c_str());
        EXPECT_EQ(datatypes, SCALAR_CASES[i].datatypes) << std::hex << datatypes;
        // Text exists exactly when the STRING bit is set, so null scalars and collections give
        // NULL.
        EXPECT_EQ(config_doc_get(doc, path.c_str()) != nullptr,
                  (datatypes & CONFIG_DOC_STRING) != 0);
    }
}

TEST_F(ConfigDocTest, TypedGettersReadTheValueOnlyWhenTheRepresentationExists) {
    config_doc *doc = load(
        "min32: -2147483648\nmax32u: 4294967295\nmin64: -9223372036854775808\n"
        "max64u: 18446744073709551615\nhex: 0x1F\nflag_on: On\nflag_no: no\n"
        "minus: -1\nquoted: '5'\nname: monitor\n");
    ASSERT_NE(doc, nullptr);
    int32_t i32 = 0;
    uint32_t u32 = 0;
    int64_t i64 = 0;
    uint64_t u64 = 0;
    bool flag = false;
    EXPECT_TRUE(config_doc_get_int32(doc, "/min32", &i32));
    EXPECT_EQ(i32, std::numeric_limits<int32_t>::min());
    EXPECT_TRUE(config_doc_get_uint32(doc, "/max32u", &u32));
    EXPECT_EQ(u32, std::numeric_limits<uint32_t>::max());
    EXPECT_TRUE(config_doc_get_int64(doc, "/min64", &i64));
    EXPECT_EQ(i64, std::numeric_limits<int64_t>::min());
    EXPECT_TRUE(config_doc_get_uint64(doc, "/max64u", &u64));
    EXPECT_EQ(u64, std::numeric_limits<uint64_t>::max());
    EXPECT_TRUE(config_doc_get_int32(doc, "/hex", &i32));
    EXPECT_EQ(i32, 31);
    EXPECT_TRUE(config_doc_get_bool(doc, "/flag_on", &flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(config_doc_get_bool(doc, "/flag_no", &flag));
    EXPECT_FALSE(flag);
    EXPECT_STREQ(config_doc_get(doc, "/name"), "monitor");
    EXPECT_STREQ(config_doc_get(doc, "/quoted"), "5");

    // Failed readings leave the output alone.
    u32 = 77;
    i32 = 77;
    u64 = 77;
    flag = true;
    // -1 has no unsigned form, 4294967295 is above the int32 maximum, '5' is quoted text and
    // 'monitor' is no boolean: each getter returns false and writes nothing.
    EXPECT_FALSE(config_doc_get_uint32(doc, "/minus", &u32));
    EXPECT_FALSE(config_doc_get_uint64(doc, "/minus", &u64));
    EXPECT_FALSE(config_doc_get_int32(doc, "/max32u", &i32));
    EXPECT_FALSE(config_doc_get_int32(doc, "/quoted", &i32));
    EXPECT_FALSE(config_doc_get_bool(doc, "/name", &flag));
    EXPECT_FALSE(config_doc_get_int32(doc, "/missing", &i32));
    EXPECT_EQ(u32, 77u);
    EXPECT_EQ(i32, 77);
    EXPECT_EQ(u64, 77u);
    EXPECT_TRUE(flag);
}

TEST_F(ConfigDocTest, PathsWalkMappingsAndSequences) {
    config_doc *doc = load(
        "LOGGING:\n  file:\n    path: /var/log/monitor.log\n"
        "list:\n  - first\n  - nested: value\n"
        "dup: first\ndup: second\nempty:\n\"quoted key\": q\n");
    ASSERT_NE(doc, nullptr);
    struct PathCase {
        const char *path;
        int type;
        const char *text;
    };
    // The leading slash is optional, '' and '/' both name the root, a duplicate key resolves to
    // its first value and an empty value is a scalar without text. 18446744073709551617 is 2^64+1;
    // if it wrapped it would reach /list/1, a mapping, so UNDEFINED shows it is rejected. Keys are
    // case-sensitive.
    const PathCase cases[] = {
        {"/LOGGING/file/path", CONFIG_DOC_SCALAR, "/var/log/monitor.log"},
        {"LOGGING/file/path", CONFIG_DOC_SCALAR, "/var/log/monitor.log"},
        {"", CONFIG_DOC_MAPPING, nullptr},
        {"/", CONFIG_DOC_MAPPING, nullptr},
        {"/LOGGING/file", CONFIG_DOC_MAPPING, nullptr},
        {"/list", CONFIG_DOC_SEQUENCE, nullptr},
        {"/list/0", CONFIG_DOC_SCALAR, "first"},
        {"/list/1/nested", CONFIG_DOC_SCALAR, "value"},
        {"/dup", CONFIG_DOC_SCALAR, "first"},
        {"/quoted key", CONFIG_DOC_SCALAR, "q"},
        {"/empty", CONFIG_DOC_SCALAR, nullptr},
        {"/list/2", CONFIG_DOC_UNDEFINED, nullptr},
        {"/list/-1", CONFIG_DOC_UNDEFINED, nullptr},
        {"/list/x", CONFIG_DOC_UNDEFINED, nullptr},
        {"/list/18446744073709551617", CONFIG_DOC_UNDEFINED, nullptr},
        {"/LOGGING/missing", CONFIG_DOC_UNDEFINED, nullptr},
        {"/LOGGING/file/path/deeper", CONFIG_DOC_UNDEFINED, nullptr},
        {"/logging/file/path", CONFIG_DOC_UNDEFINED, nullptr},
    };
    for (const PathCase &item : cases) {
        SCOPED_TRACE(item.path);
        // A NULL text is expected for every non-scalar and for the empty scalar.
        EXPECT_EQ(config_doc_type(doc, item.path), item.type);
        const char *text = config_doc_get(doc, item.path);
        if (item.text == nullptr)
            EXPECT_EQ(text, nullptr);
        else
            EXPECT_STREQ(text, item.text);
    }
    // A NULL path or document gives UNDEFINED or NULL rather than a crash.
    EXPECT_EQ(config_doc_type(doc, nullptr), CONFIG_DOC_UNDEFINED);
    EXPECT_EQ(config_doc_type(nullptr, "/LOGGING"), CONFIG_DOC_UNDEFINED);
    EXPECT_EQ(config_doc_get(nullptr, "/dup"), nullptr);
}

TEST_F(ConfigDocTest, KeysInDocumentOrder) {
    // Five entries give four keys: the complex key is not text and is left out, while the repeated
    // zeta is listed twice, in document order.
    config_doc *doc = load("zeta: 1\nalpha: 2\n? [complex, key]\n: 3\nzeta: 4\nmid: {a: 1}\n");
    ASSERT_NE(doc, nullptr);
    const char *keys[8] = {};
    ASSERT_EQ(config_doc_get_keys(doc, "/", keys, 8), 4u);
    EXPECT_STREQ(keys[0], "zeta");
    EXPECT_STREQ(keys[1], "alpha");
    EXPECT_STREQ(keys[2], "zeta");
    EXPECT_STREQ(keys[3], "mid");

    // With room for two, only two slots are written, yet the full count 4 is returned and the
    // third slot keeps its text.
    const char *stored[3] = {nullptr, nullptr, "untouched"};
    EXPECT_EQ(config_doc_get_keys(doc, "", stored, 2), 4u);
    EXPECT_STREQ(stored[1], "alpha");
    EXPECT_STREQ(stored[2], "untouched");
    EXPECT_EQ(config_doc_get_keys(doc, "/", nullptr, 0), 4u);
    EXPECT_EQ(config_doc_get_keys(doc, "/mid", keys, 8), 1u);
    EXPECT_STREQ(keys[0], "a");
    // A scalar or a missing path has no keys.
    EXPECT_EQ(config_doc_get_keys(doc, "/alpha", keys, 8), 0u);
    EXPECT_EQ(config_doc_get_keys(doc, "/missing", keys, 8), 0u);
}

// The long value and a hundred repeated reads check that texts handed out earlier are neither
// moved nor overwritten: the pointer for /a stays the same and the key texts stay readable.
TEST_F(ConfigDocTest, TextsAreOwnedByTheDocumentUntilDestroy) {
    std::string long_value(5000, 'v');
    config_doc *doc = load("a: alpha\nb: " + long_value + "\n");
    ASSERT_NE(doc, nullptr);
    const char *a = config_doc_get(doc, "/a");
    const char *keys[2] = {};
    config_doc_get_keys(doc, "/", keys, 2);
    for (int i = 0; i < 100; ++i) config_doc_get(doc, "/b");
    EXPECT_EQ(config_doc_get(doc, "/a"), a);
    EXPECT_STREQ(a, "alpha");
    EXPECT_STREQ(keys[1], "b");
    EXPECT_EQ(config_doc_get(doc, "/b"), long_value);
}

// A file with no YAML node still loads, unlike an invalid one; even the root is UNDEFINED.
TEST_F(ConfigDocTest, EmptyFileIsADocumentWithoutNodes) {
    for (const char *content : {"", "# only a comment\n"}) {
        config_doc *doc = load(content);
        ASSERT_NE(doc, nullptr) << content;
        EXPECT_EQ(config_doc_type(doc, "/"), CONFIG_DOC_UNDEFINED);
        EXPECT_EQ(config_doc_get(doc, "/a"), nullptr);
        EXPECT_EQ(config_doc_get_keys(doc, "/", nullptr, 0), 0u);
    }
}

// Content after '---' is a second YAML document and is ignored.
TEST_F(ConfigDocTest, OnlyTheFirstDocumentCounts) {
    config_doc *doc = load("a: 1\n---\nb: 2\n");
    ASSERT_NE(doc, nullptr);
    EXPECT_STREQ(config_doc_get(doc, "/a"), "1");
    EXPECT_EQ(config_doc_type(doc, "/b"), CONFIG_DOC_UNDEFINED);
}

TEST_F(ConfigDocTest, UnreadableOrInvalidFilesGiveNullAndAnErrorLine) {
    struct BadCase {
        const char *content;  // nullptr: the path is a folder
        const char *message;
    };
    const BadCase cases[] = {
        {"a: [1, 2\nb: 3\n",
         "did not find expected ',' or ']' at line 2, column 2 (while parsing a flow sequence at "
         "line 1, column 4)"},
        {"a: \"unterminated\n", "found unexpected end of stream at line 2, column 1"},
        {"a: 1\n b: 2\n", "mapping values are not allowed in this context at line 2, column 3"},
        {"a: ok\nb: \xff\xfe\n", "invalid leading UTF-8 octet at line 2, column 4"},
        {"a: \xc3\n", "invalid trailing UTF-8 octet at line 1, column 5"},
        {"a: \xc3", "incomplete UTF-8 octet sequence at line 1, column 4"},
        {"a: x\x01y\n", "control characters are not allowed at line 1, column 5"},
        {"a: *undefined\n", "found undefined alias at line 1, column 4"},
        {nullptr, "Is a directory"},
    };
    for (const BadCase &item : cases) {
        // The NULL content case passes the folder itself, which cannot be read as a file.
        std::string path =
            item.content != nullptr ? dir_.write("bad.yaml", item.content) : dir_.path();
        SCOPED_TRACE(path + ": " + item.message);
        // A non-null start value shows that config_doc_create really returned NULL.
        config_doc *doc = reinterpret_cast<config_doc *>(1);
        // Each bad file must print exactly one line holding the ERROR marker, the path and the
        // parser's or system's message.
        std::string output = capture_stdout([&] { doc = config_doc_create(path.c_str()); });
        EXPECT_EQ(doc, nullptr);
        std::vector<std::string> lines = test_support::lines_of(output);
        ASSERT_EQ(lines.size(), 1u) << output;
        EXPECT_NE(lines[0].find(" ERROR norvadds "), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(item.message), std::string::npos) << lines[0];
    }
    // A file that does not exist reports the system's error text.
    std::string missing = dir_.path() + "/missing.yaml";
    std::string output =
        capture_stdout([&] { EXPECT_EQ(config_doc_create(missing.c_str()), nullptr); });
    EXPECT_NE(output.find("No such file or directory"), std::string::npos) << output;
    // A NULL path still prints an error line and gives NULL.
    output = capture_stdout([] { EXPECT_EQ(config_doc_create(nullptr), nullptr); });
    EXPECT_NE(output.find(" ERROR norvadds "), std::string::npos) << output;
}

}  // namespace
