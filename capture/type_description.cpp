/*
 * Reads a JSON type description into a CaptureType tree, or into a message saying where and why it
 * was rejected. parse_type_description parses the text with nlohmann and hands the root to a new
 * DescriptionReader, whose type method dispatches through type_of_kind to one reader per kind;
 * these call type again for element, member, case and discriminator types. The reader's path_
 * gains a step for each field and array index it is inside, so fail can prefix every message with
 * that place, and depth_ counts the type calls still open. Failures are thrown as DescriptionError
 * or nlohmann exceptions and are caught only at the top, so the result holds either a type or an
 * error.
 */
#include "type_description.h"

#include <cstdint>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "nested_path.h"

namespace capture {
namespace {

using json = nlohmann::json;

// type fails when depth_ reaches this value, so at most 64 type objects can be open at once, the
// root included.
constexpr size_t kMaxNesting = 64;
// Cap on the length of any one JSON array, checked before its items are read.
constexpr size_t kMaxItems = 10000;
constexpr size_t kMaxDimensions = 32;
// Cap on the product of an array's dimensions.
constexpr uint64_t kMaxArrayElements = uint64_t{1} << 31;
constexpr int64_t kMaxMemberId = 0x0fffffff;  // the 28 bits a member header carries
constexpr size_t kMaxQuotedText = 40;

struct Range {
    int64_t low;
    int64_t high;
};

// Used here only with types whose maximum fits in int64_t, so the cast keeps the value.
template <typename T>
constexpr Range range_of() {
    return {std::numeric_limits<T>::min(), static_cast<int64_t>(std::numeric_limits<T>::max())};
}

const std::pair<const char *, TypeKind> kKinds[] = {
    {"boolean", TypeKind::Boolean}, {"octet", TypeKind::Octet},     {"char", TypeKind::Char},
    {"int8", TypeKind::Int8},       {"uint8", TypeKind::UInt8},     {"int16", TypeKind::Int16},
    {"uint16", TypeKind::UInt16},   {"int32", TypeKind::Int32},     {"uint32", TypeKind::UInt32},
    {"int64", TypeKind::Int64},     {"uint64", TypeKind::UInt64},   {"float32", TypeKind::Float32},
    {"float64", TypeKind::Float64}, {"string", TypeKind::String},   {"enumeration", TypeKind::Enumeration},
    {"structure", TypeKind::Structure}, {"sequence", TypeKind::Sequence}, {"array", TypeKind::Array},
    {"union", TypeKind::Union}};

const std::pair<const char *, Extensibility> kExtensibilities[] = {
    {"final", Extensibility::Final}, {"appendable", Extensibility::Appendable}, {"mutable", Extensibility::Mutable}};

// A linear search by name that yields nullptr when the table has no such name.
template <typename T, size_t N>
const T *named(const std::pair<const char *, T> (&table)[N], const std::string &name) {
    for (const auto &entry : table)
        if (name == entry.first) return &entry.second;
    return nullptr;
}

// Looks a kind up in reverse for messages, giving "?" for a kind the table lacks.
const char *kind_name(TypeKind kind) {
    for (const auto &entry : kKinds)
        if (entry.second == kind) return entry.first;
    return "?";
}

// The values an enumeration of this bit bound is sent as: a signed integer of 1, 2 or 4 bytes.
Range enumeration_range(uint32_t bit_bound) {
    // For example, bit_bound 12 gives -32768 to 32767, and any bound from 17 to 32 gives the whole
    // int32 range.
    return bit_bound <= 8 ? range_of<int8_t>() : bit_bound <= 16 ? range_of<int16_t>() : range_of<int32_t>();
}

// The labels a discriminator can select: its values, as the decoder compares them.
Range label_range(const CaptureType &discriminator) {
    switch (discriminator.kind) {
    case TypeKind::Boolean: return {0, 1};
    case TypeKind::Int8: return range_of<int8_t>();
    case TypeKind::Int16: return range_of<int16_t>();
    case TypeKind::UInt16: return range_of<uint16_t>();
    case TypeKind::Int32: return range_of<int32_t>();
    case TypeKind::UInt32: return range_of<uint32_t>();
    case TypeKind::Int64: return range_of<int64_t>();
    case TypeKind::UInt64: return {0, range_of<int64_t>().high};  // the decoder's labels are int64
    case TypeKind::Enumeration: return enumeration_range(discriminator.bit_bound);
    default: return range_of<uint8_t>();  // octets and characters
    }
}

bool can_discriminate(const CaptureType &type) {
    return is_primitive(type) && type.kind != TypeKind::Float32 && type.kind != TypeKind::Float64;
}

// A text from the description, shown in an error: quoted, escaped and cut short.
std::string quoted(std::string text) {
    if (text.size() > kMaxQuotedText) {
        // The cut moves back over continuation bytes (10xxxxxx) so that no multi-byte character is
        // split before the ellipsis.
        size_t cut = kMaxQuotedText;
        while (cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xc0) == 0x80) --cut;
        text = text.substr(0, cut) + "…";
    }
    // dump with ensure_ascii off and the replace handler quotes and escapes the text, putting
    // U+FFFD for ill-formed UTF-8 instead of throwing.
    return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

// nlohmann's message without its prefix and without the bytes it last read, which may be anything.
std::string invalid_json(const json::exception &error) {
    std::string message = error.what();
    // Both trims leave the message as it is when their marker is absent.
    const size_t prefix_end = message.find("] ");
    if (prefix_end != std::string::npos) message.erase(0, prefix_end + 2);
    const size_t last_read = message.find("; last read");
    if (last_read != std::string::npos) message.erase(last_read);
    return "invalid JSON: " + message;
}

// Thrown by fail and caught only in parse_type_description.
struct DescriptionError {
    std::string message;
};

// The names and numbers met so far in one type, each of which must be given once.
struct Seen {
    // Names and ids are separate sets; an enumeration puts its values in ids.
    std::set<std::string> names;
    std::set<int64_t> ids;
};

class DescriptionReader {
public:
    TypePtr type(const json &node) {
        // depth_ is restored only on a normal return, but each parse uses a new reader, so a throw
        // leaves no state behind.
        if (depth_ == kMaxNesting) fail("types nested more than " + std::to_string(kMaxNesting) + " deep");
        object(node);
        ++depth_;
        const TypePtr read = type_of_kind(node, kind(node));
        --depth_;
        return read;
    }

private:
    [[noreturn]] void fail(const std::string &why) const {
        const std::string path = path_.text();
        // At the root the message is just the reason; anywhere deeper it is the path's text, then
        // ": " and the reason.
        throw DescriptionError{path.empty() ? why : path + ": " + why};
    }

    [[noreturn]] void fail_at(const char *field_name, const std::string &why) {
        // The step names this field in the message even though its value was read elsewhere, as
        // with an empty dimensions list or a discriminator of the wrong kind.
        NestedPath::Step step(path_, field_name);
        fail(why);
    }

    void object(const json &node) const {
        if (!node.is_object()) fail("not a JSON object");
    }

    // read(value) with the path at the field, which must be there.
    template <typename Read>
    auto field(const json &node, const char *name, Read read) {
        // The step stays while read runs, so failures inside it carry this field in their path; a
        // missing field is reported with the path already naming it.
        NestedPath::Step step(path_, name);
        const auto found = node.find(name);
        if (found == node.end()) fail("missing");
        return read(*found);
    }

    std::string text(const json &value) const {
        if (!value.is_string()) fail("not a text");
        return value.get<std::string>();
    }

    std::string text(const json &node, const char *name) {
        return field(node, name, [&](const json &value) { return text(value); });
    }

    bool flag(const json &node, const char *name) {
        return field(node, name, [&](const json &value) {
            if (!value.is_boolean()) fail("not true or false");
            return value.get<bool>();
        });
    }

    int64_t integer(const json &value, Range range) const {
        // nlohmann parses an integer too large for 64 bits as a float, so it fails here.
        if (!value.is_number_integer()) fail("not an integer");
        // nlohmann stores non-negative integers as unsigned, so these are compared as uint64_t;
        // every range used here has a non-negative high. For example, 300 checked against the
        // uint8 range fails as "300 is not between 0 and 255".
        const bool fits = value.is_number_unsigned() ? value.get<uint64_t>() <= uint64_t(range.high) &&
                                                           int64_t(value.get<uint64_t>()) >= range.low
                                                     : value.get<int64_t>() >= range.low && value.get<int64_t>() <= range.high;
        if (!fits)
            fail(value.dump() + " is not between " + std::to_string(range.low) + " and " + std::to_string(range.high));
        return value.get<int64_t>();
    }

    int64_t integer(const json &node, const char *name, Range range) {
        return field(node, name, [&](const json &value) { return integer(value, range); });
    }

    uint32_t bound(const json &node) { return static_cast<uint32_t>(integer(node, "bound", range_of<uint32_t>())); }

    // read_item(item) for each item of the array field, with the path at the item.
    template <typename ReadItem>
    void each_item(const json &node, const char *name, ReadItem read_item) {
        field(node, name, [&](const json &items) {
            if (!items.is_array()) fail("not an array");
            // The count is checked before any item is read, so an oversized array fails before its
            // items are entered in the path.
            if (items.size() > kMaxItems)
                fail(std::to_string(items.size()) + " items, more than " + std::to_string(kMaxItems));
            for (size_t i = 0; i < items.size(); ++i) {
                NestedPath::Step step(path_, NestedPath::index(i));
                read_item(items[i]);
            }
        });
    }

    template <typename ReadObject>
    void each_object(const json &node, const char *name, ReadObject read_object) {
        each_item(node, name, [&](const json &item) {
            object(item);
            read_object(item);
        });
    }

    template <typename T>
    void first_time(std::set<T> &seen, const T &value, const std::string &shown, const char *what) {
        // insert reports false for a value already present, which turns a repeat into a failure
        // naming the value and what it was.
        if (!seen.insert(value).second) fail(shown + " repeats an earlier " + what);
    }

    // Each Seen covers one type, so names must differ only within that type; other structures may
    // reuse them.
    std::string new_name(const json &node, Seen &seen, const char *what) {
        return field(node, "name", [&](const json &value) {
            std::string name = text(value);
            first_time(seen.names, name, quoted(name), what);
            return name;
        });
    }

    uint32_t new_id(const json &node, Seen &seen, const char *what) {
        return field(node, "id", [&](const json &value) {
            // Ids run from 0 to 0x0fffffff, so the uint32_t cast keeps them exact.
            const int64_t id = integer(value, {0, kMaxMemberId});
            first_time(seen.ids, id, std::to_string(id), what);
            return static_cast<uint32_t>(id);
        });
    }

    TypeKind kind(const json &node) {
        const std::string name = text(node, "kind");
        if (const TypeKind *known = named(kKinds, name)) return *known;
        // fail does not return, so no value is needed after it.
        fail("unknown kind " + quoted(name));
    }

    Extensibility extensibility(const json &node) {
        return field(node, "extensibility", [&](const json &value) {
            const std::string name = text(value);
            if (const Extensibility *known = named(kExtensibilities, name)) return *known;
            fail("unknown extensibility " + quoted(name));
        });
    }

    TypePtr type(const json &node, const char *name) {
        return field(node, name, [&](const json &value) { return type(value); });
    }

    TypePtr type_of_kind(const json &node, TypeKind kind) {
        switch (kind) {
        case TypeKind::String: return string_type(bound(node));
        case TypeKind::Enumeration: return enumeration(node);
        case TypeKind::Structure: return structure(node);
        case TypeKind::Sequence: return sequence(node);
        case TypeKind::Array: return array(node);
        case TypeKind::Union: return union_of(node);
        default: return primitive_type(kind);
        }
    }

    TypePtr enumeration(const json &node) {
        std::string name = text(node, "name");
        // bit_bound is read before the enumerators because it sets the range each value is checked
        // against; with bit_bound 8, a value of 200 is rejected.
        const uint32_t bit_bound = static_cast<uint32_t>(integer(node, "bit_bound", {1, 32}));
        std::vector<Enumerator> enumerators;
        Seen seen;
        each_object(node, "enumerators", [&](const json &item) {
            Enumerator enumerator;
            enumerator.name = new_name(item, seen, "enumerator's name");
            // The values are kept unique through seen.ids, apart from the names, and the range
            // check keeps the int32_t cast exact.
            enumerator.value = static_cast<int32_t>(field(item, "value", [&](const json &value) {
                const int64_t number = integer(value, enumeration_range(bit_bound));
                first_time(seen.ids, number, std::to_string(number), "enumerator's value");
                return number;
            }));
            enumerators.push_back(std::move(enumerator));
        });
        return enumeration_type(std::move(name), std::move(enumerators), bit_bound);
    }

    TypePtr structure(const json &node) {
        std::string name = text(node, "name");
        const Extensibility extensibility_read = extensibility(node);
        std::vector<Member> members;
        Seen seen;
        each_object(node, "members", [&](const json &item) {
            Member member;
            member.name = new_name(item, seen, "member's name");
            member.id = new_id(item, seen, "member's id");
            // key is required on every member, and a member without it fails as missing.
            member.key = flag(item, "key");
            member.type = type(item, "type");
            members.push_back(std::move(member));
        });
        return structure_type(std::move(name), extensibility_read, std::move(members));
    }

    TypePtr sequence(const json &node) {
        TypePtr element = type(node, "element");
        return sequence_type(std::move(element), bound(node));
    }

    TypePtr array(const json &node) {
        TypePtr element = type(node, "element");
        std::vector<uint32_t> dimensions;
        uint64_t elements = 1;
        each_item(node, "dimensions", [&](const json &item) {
            // This is checked before the push, so the 33rd dimension fails.
            if (dimensions.size() == kMaxDimensions) fail("more than " + std::to_string(kMaxDimensions) + " dimensions");
            dimensions.push_back(static_cast<uint32_t>(integer(item, {1, range_of<uint32_t>().high})));
            // Before each multiply the product is at most 2^31 and each dimension is below 2^32,
            // so the product stays below 2^63 and cannot wrap before the check below.
            elements *= dimensions.back();
            if (elements > kMaxArrayElements)
                fail("more than " + std::to_string(kMaxArrayElements) + " elements in all");
        });
        // each_item accepts an empty array, so an array type with no dimensions is rejected here,
        // under the field's name.
        if (dimensions.empty()) fail_at("dimensions", "no dimensions");
        return array_type(std::move(element), std::move(dimensions));
    }

    TypePtr union_of(const json &node) {
        std::string name = text(node, "name");
        const Extensibility extensibility_read = extensibility(node);
        // The discriminator is read before the cases because its kind sets the range for every
        // label; a boolean discriminator allows only the labels 0 and 1.
        TypePtr discriminator = type(node, "discriminator");
        if (!can_discriminate(*discriminator))
            fail_at("discriminator", std::string("a union cannot switch on a ") + kind_name(discriminator->kind));
        const Range labels_range = label_range(*discriminator);
        std::vector<UnionCase> cases;
        Seen seen;
        // Labels must differ across all the cases of the union, so this set spans every case, just
        // as seen does for case names and ids.
        std::set<int64_t> labels;
        bool has_default = false;
        each_object(node, "cases", [&](const json &item) {
            UnionCase union_case;
            union_case.member.name = new_name(item, seen, "case's name");
            union_case.member.id = new_id(item, seen, "case's id");
            union_case.member.type = type(item, "type");
            each_item(item, "labels", [&](const json &label) {
                union_case.labels.push_back(integer(label, labels_range));
                first_time(labels, union_case.labels.back(), "label " + std::to_string(union_case.labels.back()),
                           "case's label");
            });
            // The default flag is read after the labels, so a default case may also have labels,
            // and any case may have none.
            union_case.is_default = flag(item, "default");
            if (union_case.is_default && has_default) fail_at("default", "a second default case");
            has_default = has_default || union_case.is_default;
            cases.push_back(std::move(union_case));
        });
        return union_type(std::move(name), extensibility_read, std::move(discriminator), std::move(cases));
    }

    NestedPath path_;
    size_t depth_ = 0;
};

}  // namespace

ParsedType parse_type_description(std::string_view text) {
    ParsedType parsed;
    try {
        const json description = json::parse(text.begin(), text.end());
        // A new reader on each call, so the path and the depth always start empty.
        parsed.type = DescriptionReader().type(description);
    } catch (const json::exception &error) {  // a syntax error, or a number too large for a double
        parsed.error = invalid_json(error);
    } catch (const DescriptionError &error) {
        parsed.error = error.message;
    }
    return parsed;
}

}  // namespace capture
