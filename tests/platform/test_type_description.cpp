// The type description built from complete type objects, for idlc-generated types registered
// on a local Cyclone DDS participant (no lookup on the network needed): what the JSON says of
// each kind, and the reason for a type it cannot express.
#include <gtest/gtest.h>

#include <dds/dds.h>

#include <nlohmann/json.hpp>

#include "cyclone/type_description.h"
#include "described_types.h"

using nlohmann::json;
using norvadds::describe_type;
using norvadds::TypeDescription;

namespace {

// No other test uses it; interface lo, no multicast, no peers: nothing leaves the machine.
constexpr dds_domainid_t kDomain = 215;

// Each test gets its own domain, limited to loopback, and a participant on it; deleting the domain
// in TearDown deletes the participant and its topics with it.
class TypeDescriptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The domain is created with this configuration before the participant, so the participant
        // joins it instead of a domain with the default settings.
        domain_ = dds_create_domain(kDomain, "<CycloneDDS><Domain Id=\"any\"><General><Interfaces>"
                                             "<NetworkInterface name=\"lo\"/></Interfaces><AllowMulticast>false"
                                             "</AllowMulticast></General></Domain></CycloneDDS>");
        // An ASSERT in SetUp stops the test before its body runs on a missing domain or
        // participant.
        ASSERT_GT(domain_, 0);
        participant_ = dds_create_participant(kDomain, nullptr, nullptr);
        ASSERT_GT(participant_, 0);
    }
    void TearDown() override { dds_delete(domain_); }

    // Registers the generated type by creating a topic, reads the topic's type information and
    // describes it with a one-second limit; without type information it returns an empty
    // description, so the test's checks fail instead of crashing. The information is freed as soon
    // as describe_type returns.
    TypeDescription describe(const dds_topic_descriptor_t &descriptor, const char *topic_name) {
        const dds_entity_t topic = dds_create_topic(participant_, &descriptor, topic_name, nullptr, nullptr);
        EXPECT_GT(topic, 0);
        dds_typeinfo_t *information = nullptr;
        EXPECT_EQ(dds_get_typeinfo(topic, &information), DDS_RETCODE_OK);
        if (information == nullptr) return {};
        TypeDescription description = describe_type(participant_, *information, DDS_SECS(1));
        dds_free_typeinfo(information);
        return description;
    }

    // Entity handles, 0 until SetUp creates them.
    dds_entity_t domain_ = 0, participant_ = 0;
};

// Built fresh for each use, since int32 members appear in several places of the expected JSON.
json int32_type() { return {{"kind", "int32"}}; }

}  // namespace

// An empty reason means the type could be described; the JSON is checked only then.
TEST_F(TypeDescriptionTest, AliasesBaseMembersBoundsUnionsAndIds) {
    const TypeDescription description = describe(described_Holder_desc, "holder");
    ASSERT_EQ(description.reason, "");
    // Cyclone DDS numbers a union's cases from 0.
    const json choice = {
        {"kind", "union"},
        {"name", "described::Choice"},
        {"extensibility", "final"},
        {"discriminator", {{"kind", "int16"}}},
        {"cases",
         {{{"name", "small"}, {"id", 0}, {"type", int32_type()}, {"labels", {1, 2}}, {"default", false}},
          {{"name", "large"}, {"id", 1}, {"type", {{"kind", "float64"}}}, {"labels", {3}}, {"default", false}},
          {{"name", "other"}, {"id", 2}, {"type", {{"kind", "string"}, {"bound", 4}}}, {"labels", json::array()},
           {"default", true}}}}};
    // Final and appendable structures number their members from 0 in order, while the mutable
    // Tagged keeps the ids 5, 9 and 10 it announces; strings and sequences carry their bound,
    // arrays their dimensions, and only Derived's id is a key.
    const json expected = {
        {"kind", "structure"},
        {"name", "described::Holder"},
        {"extensibility", "appendable"},
        {"members",
         {{{"name", "derived"},
           {"id", 0},
           {"key", false},
           {"type",
            {{"kind", "structure"},
             {"name", "described::Derived"},
             {"extensibility", "final"},
             {"members",
              {{{"name", "id"}, {"id", 0}, {"key", true}, {"type", int32_type()}},
               {{"name", "name"}, {"id", 1}, {"key", false}, {"type", {{"kind", "string"}, {"bound", 8}}}},
               {{"name", "counters"},
                {"id", 2},
                {"key", false},
                {"type", {{"kind", "sequence"}, {"element", int32_type()}, {"bound", 4}}}}}}}}},
          {{"name", "tagged"},
           {"id", 1},
           {"key", false},
           {"type",
            {{"kind", "structure"},
             {"name", "described::Tagged"},
             {"extensibility", "mutable"},
             {"members",
              {{{"name", "a"}, {"id", 5}, {"key", false}, {"type", int32_type()}},
               {{"name", "choice"}, {"id", 9}, {"key", false}, {"type", choice}},
               {{"name", "level"},
                {"id", 10},
                {"key", false},
                {"type",
                 {{"kind", "enumeration"},
                  {"name", "described::Level"},
                  {"bit_bound", 32},
                  {"enumerators", {{{"name", "LOW"}, {"value", 0}}, {{"name", "HIGH"}, {"value", 1}}}}}}}}}}}},
          {{"name", "matrix"},
           {"id", 2},
           {"key", false},
           {"type", {{"kind", "array"}, {"element", {{"kind", "float32"}}}, {"dimensions", {2, 2}}}}},
          // Cyclone DDS 0.10's idlc announces int8 as char and uint8 as octet.
          {{"name", "tiny"}, {"id", 3}, {"key", false}, {"type", {{"kind", "char"}}}},
          {{"name", "small"}, {"id", 4}, {"key", false}, {"type", {{"kind", "octet"}}}}}}};
    // Comparing parsed JSON ignores key order and spacing; on failure the actual description is
    // printed indented.
    EXPECT_EQ(json::parse(description.json), expected) << json::parse(description.json).dump(2);
}

// A type holding a bitmask gives no JSON at all, and the reason must name the kind it could not
// express.
TEST_F(TypeDescriptionTest, BitmaskIsNamedAsNotSupported) {
    const TypeDescription description = describe(described_Masked_desc, "masked");
    EXPECT_EQ(description.json, "");
    EXPECT_NE(description.reason.find("bitmask"), std::string::npos) << description.reason;
}
