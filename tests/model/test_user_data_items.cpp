// The "key=value;" items of a user-data value, and the ROS 2 type hash read from one of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "ros_type_hash.h"
#include "user_data_items.h"

namespace {

// Builds a user-data policy whose bytes and declared size may disagree. The copy is capped at the
// capacity of the value array, so a longer string is cut, but the size is stored exactly as given.
// That lets a case declare 300 bytes for a 256-byte value, or 5 bytes for "a=1;b=2;".
dds_UserDataQosPolicy user_data(const std::string &bytes, uint32_t size) {
    dds_UserDataQosPolicy policy{};
    memcpy(policy.value, bytes.data(), std::min(bytes.size(), sizeof policy.value));
    policy.size = size;
    return policy;
}

// The declared size is the byte count, so only the text itself (or a NUL inside it) limits the
// parsing.
dds_UserDataQosPolicy user_data(const std::string &bytes) {
    return user_data(bytes, static_cast<uint32_t>(bytes.size()));
}

// Each row pairs a policy with the items expected from it. In "lonely;;=v;k=;a=b=c", "lonely" has
// no '=' and is dropped, and the empty item is dropped too. "=v" gives an empty key, "k=" gives an
// empty value, and "a=b=c" splits at its first '=' into "a" and "b=c".
TEST(UserDataItems, SplitAtSemicolonsAndTheFirstEquals) {
    const struct {
        const char *name;
        dds_UserDataQosPolicy value;
        UserDataItems items;
    } cases[] = {
        {"items", user_data("name=talker;namespace=/demo;"), {{"name", "talker"}, {"namespace", "/demo"}}},
        {"empty", user_data(""), {}},
        {"no ';' at the end", user_data("enclave=/;typehash=x"), {{"enclave", "/"}, {"typehash", "x"}}},
        {"a later item wins", user_data("name=a;name=b;"), {{"name", "b"}}},
        {"an item without '=' is none", user_data("lonely;;=v;k=;a=b=c"), {{"", "v"}, {"k", ""}, {"a", "b=c"}}},
        {"invalid UTF-8 kept as it came", user_data("name=\xff\xfe;"), {{"name", "\xff\xfe"}}},
        {"the first NUL ends the text", user_data(std::string("a=1;\0b=2;", 9)), {{"a", "1"}}},
        {"the size ends the text", user_data("a=1;b=2;", 5), {{"a", "1"}}},
        {"a size past the value is the value's", user_data("a=" + std::string(254, 'x'), 300),
         {{"a", std::string(254, 'x')}}},
        {"size 0", user_data("a=1;", 0), {}},
    };
    // Streaming the case name makes a failing row identify itself.
    for (const auto &c : cases) EXPECT_EQ(user_data_items(c.value), c.items) << c.name;
}

// The value is 2 + 254 = 256 bytes with no NUL inside, so parsing must stop at the end of the
// array. Looking up a key that is not there yields the empty string.
TEST(UserDataItems, AFull256ByteValueWithoutNulIsReadToItsEnd) {
    const std::string value = "k=" + std::string(254, 'v');
    UserDataItems items = user_data_items(user_data(value));
    EXPECT_EQ(user_data_item(items, "k"), std::string(254, 'v'));
    EXPECT_EQ(user_data_item(items, "absent"), "");
}

// 64 lowercase hex digits: the exact body length that a RIHS01 hash accepts.
const std::string DIGITS = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

TEST(RosTypeHash, IsRihs01AndExactly64HexDigitsStoredInLowercase) {
    // An uppercase copy checks that accepted digits come back lowercased.
    std::string upper = DIGITS;
    for (char &c : upper) c = static_cast<char>(toupper(c));
    const struct {
        std::string value;
        std::string hash;
    } cases[] = {
        {"RIHS01_" + DIGITS, "RIHS01_" + DIGITS},
        {"RIHS01_" + upper, "RIHS01_" + DIGITS},
        {"RIHS01_" + DIGITS.substr(1), ""},        // 63 digits
        {"RIHS01_" + DIGITS + "0", ""},            // 65 digits
        {"RIHS01_g" + DIGITS.substr(1), ""},       // not a hex digit
        {"RIHS01_\xff" + DIGITS.substr(1), ""},
        {"RIHS02_" + DIGITS, ""},                  // another version of the hash
        {"rihs01_" + DIGITS, ""},
        {DIGITS, ""},
        {"", ""},
    };
    // Every rejected form yields the empty string, which the validation tests treat as "no hash"
    // rather than as a clash.
    for (const auto &c : cases) EXPECT_EQ(ros_type_hash(c.value), c.hash) << c.value;
}

}  // namespace
