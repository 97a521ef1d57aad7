/*
 * Turns a type's complete XTypes identifier into a JSON description. Describer walks identifiers
 * recursively: primitives, strings and plain sequences and arrays become JSON at once, while a
 * hashed complete identifier is resolved to its type object through dds_get_typeobj and described
 * member by member. Fetched objects are cached by hash for one walk, a stack of the hashes being
 * described detects recursion, and a depth bound and a count of described nodes limit the work.
 * Anything it cannot express throws Unsupported; describe_type catches that, or any other
 * exception, and returns empty JSON with the message as the reason.
 */
#include "type_description.h"

#include <dds/ddsi/ddsi_xqos.h>  // before ddsi_typelib.h, which needs its types
#include <dds/ddsi/ddsi_typelib.h>
#include <dds/ddsi/ddsi_xt_impl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace norvadds {

namespace {

using Json = nlohmann::ordered_json;
using Identifier = DDS_XTypes_TypeIdentifier;
using Hash = std::array<uint8_t, sizeof(DDS_XTypes_EquivalenceHash)>;

// XTypes 1.3 kinds that Cyclone DDS 0.10's headers do not name.
constexpr uint8_t kTypeKindInt8 = 0x0C;
constexpr uint8_t kTypeKindUint8 = 0x0D;
// A bound on nesting and on the description's size: a type used in several places is
// repeated, which a hostile type could multiply.
constexpr int kMaxDepth = 64;
// Counted per describe call, not per distinct type: a structure used in three members counts three
// times, with its whole subtree each time.
constexpr size_t kMaxTypes = 100000;

// What the description cannot express, or a lookup that failed: the reason.
struct Unsupported : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A name field of a type object; terminated within its array, whatever came from the network.
template <size_t N>
std::string name_of(const char (&name)[N]) {
    // A name that fills its whole array with no terminator is cut at N characters instead of read
    // past the end.
    return std::string(name, strnlen(name, N));
}

// Returns nullptr for every non-primitive kind, which sends describe on to its switch.
const char *primitive_kind(uint8_t kind) {
    switch (kind) {
    case DDS_XTypes_TK_BOOLEAN: return "boolean";
    case DDS_XTypes_TK_BYTE: return "octet";
    case DDS_XTypes_TK_CHAR8: return "char";
    case kTypeKindInt8: return "int8";
    case kTypeKindUint8: return "uint8";
    case DDS_XTypes_TK_INT16: return "int16";
    case DDS_XTypes_TK_UINT16: return "uint16";
    case DDS_XTypes_TK_INT32: return "int32";
    case DDS_XTypes_TK_UINT32: return "uint32";
    case DDS_XTypes_TK_INT64: return "int64";
    case DDS_XTypes_TK_UINT64: return "uint64";
    case DDS_XTypes_TK_FLOAT32: return "float32";
    case DDS_XTypes_TK_FLOAT64: return "float64";
    default: return nullptr;
    }
}

// A collection's element type, which a malformed type identifier may lack.
const Identifier &element_of(const Identifier *element) {
    if (element == nullptr) throw Unsupported("a sequence or array without its element type");
    return *element;
}

// The items of an IDL-generated sequence (array bounds, union labels), as numbers of 32 bits.
template <typename Sequence>
auto items_of(const Sequence &sequence) {
    using Item = std::conditional_t<std::is_signed_v<std::remove_pointer_t<decltype(sequence._buffer)>>, int32_t, uint32_t>;
    // Signed buffers (union labels) become int32_t and unsigned ones become uint32_t, so a small
    // array's 8-bit bounds widen: bounds {3, 4} give [3, 4] in the JSON.
    return std::vector<Item>(sequence._buffer, sequence._buffer + sequence._length);
}

// Mutable wins if both flags are set; neither flag means final.
const char *extensibility(uint16_t flags) {
    if (flags & DDS_XTypes_IS_MUTABLE) return "mutable";
    if (flags & DDS_XTypes_IS_APPENDABLE) return "appendable";
    return "final";
}

// Lets a fetched type object be released through dds_free_typeobj when its cache entry goes.
struct TypeObjectDeleter {
    void operator()(dds_typeobj_t *object) const { dds_free_typeobj(object); }
};
using TypeObject = std::unique_ptr<dds_typeobj_t, TypeObjectDeleter>;

// One Describer serves one describe_type call: its node count, recursion stack and cache of type
// objects last only that long.
class Describer {
public:
    Describer(dds_entity_t participant, dds_duration_t timeout) : participant_(participant), timeout_(timeout) {}

    // Each nested step passes depth + 1, so a chain of 65 nested types reaches 65 and throws. The
    // node count grows before the kind is examined, so primitives count as well.
    Json describe(const Identifier &identifier, int depth = 0) {
        if (depth > kMaxDepth) throw Unsupported("types nested more than " + std::to_string(kMaxDepth) + " deep");
        if (++types_ > kMaxTypes) throw Unsupported("a type description of more than " + std::to_string(kMaxTypes) + " types");
        // Primitive kinds share the discriminator with the identifier kinds below, so they are
        // tested first.
        if (const char *kind = primitive_kind(identifier._d)) return Json{{"kind", kind}};
        switch (identifier._d) {
        case DDS_XTypes_TI_STRING8_SMALL: return string_type(identifier._u.string_sdefn.bound);
        case DDS_XTypes_TI_STRING8_LARGE: return string_type(identifier._u.string_ldefn.bound);
        case DDS_XTypes_TI_PLAIN_SEQUENCE_SMALL:
            return sequence_type(element_of(identifier._u.seq_sdefn.element_identifier), identifier._u.seq_sdefn.bound, depth);
        case DDS_XTypes_TI_PLAIN_SEQUENCE_LARGE:
            return sequence_type(element_of(identifier._u.seq_ldefn.element_identifier), identifier._u.seq_ldefn.bound, depth);
        case DDS_XTypes_TI_PLAIN_ARRAY_SMALL:
            return array_type(element_of(identifier._u.array_sdefn.element_identifier),
                              items_of(identifier._u.array_sdefn.array_bound_seq), depth);
        case DDS_XTypes_TI_PLAIN_ARRAY_LARGE:
            return array_type(element_of(identifier._u.array_ldefn.element_identifier),
                              items_of(identifier._u.array_ldefn.array_bound_seq), depth);
        // A hashed identifier stands for a type object of its own, which must be fetched before it
        // can be described.
        case DDS_XTypes_EK_COMPLETE: return described_object(identifier, depth);
        case DDS_XTypes_TK_CHAR16: throw Unsupported("wide characters (wchar) are not supported");
        case DDS_XTypes_TI_STRING16_SMALL:
        case DDS_XTypes_TI_STRING16_LARGE: throw Unsupported("wide strings (wstring) are not supported");
        case DDS_XTypes_TK_FLOAT128: throw Unsupported("128-bit floats (long double) are not supported");
        case DDS_XTypes_TI_PLAIN_MAP_SMALL:
        case DDS_XTypes_TI_PLAIN_MAP_LARGE: throw Unsupported("maps are not supported");
        case DDS_XTypes_TI_STRONGLY_CONNECTED_COMPONENT: throw Unsupported("recursive types are not supported");
        case DDS_XTypes_EK_MINIMAL: throw Unsupported("the type announced only its minimal form, without names");
        default: throw Unsupported("unknown type identifier kind " + std::to_string(identifier._d));
        }
    }

private:
    static Json string_type(uint32_t bound) { return Json{{"kind", "string"}, {"bound", bound}}; }

    Json sequence_type(const Identifier &element, uint32_t bound, int depth) {
        // The element is described before the bound is added, so an unsupported element aborts the
        // whole sequence.
        return Json{{"kind", "sequence"}, {"element", describe(element, depth + 1)}, {"bound", bound}};
    }

    Json array_type(const Identifier &element, const std::vector<uint32_t> &dimensions, int depth) {
        return Json{{"kind", "array"}, {"element", describe(element, depth + 1)}, {"dimensions", dimensions}};
    }

    // A type with a type object of its own: looked up (or found) by its hash, and not entered
    // again while being described, which would be a recursive type.
    Json described_object(const Identifier &identifier, int depth) {
        // The equivalence hash identifies the type, both for the recursion check and as the cache
        // key.
        Hash hash;
        std::memcpy(hash.data(), identifier._u.equivalence_hash, hash.size());
        // Only the types on the current path are on the stack, so a type used twice side by side
        // is allowed, while a type that reaches itself is refused.
        if (std::find(in_progress_.begin(), in_progress_.end(), hash) != in_progress_.end())
            throw Unsupported("recursive types are not supported");
        in_progress_.push_back(hash);
        // The reference points into a std::map, whose elements stay in place while later lookups
        // add entries during the nested describing.
        const DDS_XTypes_CompleteTypeObject &object = complete_object(identifier, hash);
        Json description = describe_object(object, depth);
        // On a throw the hash stays pushed, but the exception ends the walk and discards the
        // Describer.
        in_progress_.pop_back();
        return description;
    }

    // Looks a type object up by hash, fetching it from the participant within timeout only the
    // first time, so a type used in several places is fetched once. A failed lookup, or one that
    // succeeds without an object, throws with the return code's text.
    const DDS_XTypes_CompleteTypeObject &complete_object(const Identifier &identifier, const Hash &hash) {
        auto known = objects_.find(hash);
        if (known == objects_.end()) {
            ddsi_typeid type_id;
            type_id.x = identifier;
            dds_typeobj_t *object = nullptr;
            const dds_return_t result = dds_get_typeobj(participant_, &type_id, timeout_, &object);
            if (result != DDS_RETCODE_OK || object == nullptr)
                throw Unsupported(std::string("a type it refers to could not be looked up: ") + dds_strretcode(result));
            known = objects_.emplace(hash, TypeObject(object)).first;
        }
        const DDS_XTypes_TypeObject &object = known->second->x;
        // A fetched object that holds only the minimal form is refused here, even when it comes
        // from the cache.
        if (object._d != DDS_XTypes_EK_COMPLETE) throw Unsupported("a type object came without its complete form");
        return object._u.complete;
    }

    Json describe_object(const DDS_XTypes_CompleteTypeObject &object, int depth) {
        switch (object._d) {
        // An alias becomes its related type, losing the alias name; the extra depth makes long
        // alias chains count toward kMaxDepth.
        case DDS_XTypes_TK_ALIAS: return describe(object._u.alias_type.body.common.related_type, depth + 1);
        case DDS_XTypes_TK_ENUM: return enumeration(object._u.enumerated_type);
        case DDS_XTypes_TK_STRUCTURE: return structure(object._u.struct_type, depth);
        case DDS_XTypes_TK_UNION: return union_type(object._u.union_type, depth);
        case DDS_XTypes_TK_SEQUENCE: {
            const auto &sequence = object._u.sequence_type;
            return sequence_type(sequence.element.common.type, sequence.header.common.bound, depth);
        }
        case DDS_XTypes_TK_ARRAY:
            return array_type(object._u.array_type.element.common.type,
                              items_of(object._u.array_type.header.common.bound_seq), depth);
        case DDS_XTypes_TK_BITMASK: throw Unsupported("bitmasks are not supported");
        case DDS_XTypes_TK_BITSET: throw Unsupported("bitsets are not supported");
        case DDS_XTypes_TK_MAP: throw Unsupported("maps are not supported");
        default: throw Unsupported("unknown type object kind " + std::to_string(object._d));
        }
    }

    // Enumerators keep the order and values in which they were announced.
    static Json enumeration(const DDS_XTypes_CompleteEnumeratedType &type) {
        Json enumerators = Json::array();
        for (uint32_t i = 0; i < type.literal_seq._length; ++i) {
            const auto &literal = type.literal_seq._buffer[i];
            enumerators.push_back(Json{{"name", name_of(literal.detail.name)}, {"value", literal.common.value}});
        }
        return Json{{"kind", "enumeration"},
                    {"name", name_of(type.header.detail.type_name)},
                    {"bit_bound", type.header.common.bit_bound},
                    {"enumerators", enumerators}};
    }

    // Base members come first: the base is described as a whole (through an alias if need be) and
    // its member list copied, then this type's members are appended. The base's name and
    // extensibility are dropped.
    Json structure(const DDS_XTypes_CompleteStructType &type, int depth) {
        Json members = Json::array();
        if (type.header.base_type._d != DDS_XTypes_TK_NONE) {
            Json base = describe(type.header.base_type, depth + 1);
            if (base["kind"] != "structure") throw Unsupported("a structure's base type is not a structure");
            members = base["members"];
        }
        for (uint32_t i = 0; i < type.member_seq._length; ++i) {
            const auto &member = type.member_seq._buffer[i];
            // One optional member makes the whole type unsupported, naming the member.
            if (member.common.member_flags & DDS_XTypes_IS_OPTIONAL)
                throw Unsupported(std::string("optional members are not supported (") + name_of(member.detail.name) + ")");
            members.push_back(Json{{"name", name_of(member.detail.name)},
                                   {"id", member.common.member_id},
                                   {"key", (member.common.member_flags & DDS_XTypes_IS_KEY) != 0},
                                   {"type", describe(member.common.member_type_id, depth + 1)}});
        }
        return Json{{"kind", "structure"},
                    {"name", name_of(type.header.detail.type_name)},
                    {"extensibility", extensibility(type.struct_flags)},
                    {"members", members}};
    }

    // Cases keep their announced order; each carries its labels as signed 32-bit numbers and
    // whether it is the default case.
    Json union_type(const DDS_XTypes_CompleteUnionType &type, int depth) {
        Json cases = Json::array();
        for (uint32_t i = 0; i < type.member_seq._length; ++i) {
            const auto &member = type.member_seq._buffer[i];
            cases.push_back(Json{{"name", name_of(member.detail.name)},
                                 {"id", member.common.member_id},
                                 {"type", describe(member.common.type_id, depth + 1)},
                                 {"labels", items_of(member.common.label_seq)},
                                 {"default", (member.common.member_flags & DDS_XTypes_IS_DEFAULT) != 0}});
        }
        return Json{{"kind", "union"},
                    {"name", name_of(type.header.detail.type_name)},
                    {"extensibility", extensibility(type.union_flags)},
                    {"discriminator", describe(type.discriminator.common.type_id, depth + 1)},
                    {"cases", cases}};
    }

    const dds_entity_t participant_;
    const dds_duration_t timeout_;
    // Nodes described so far in this walk, checked against kMaxTypes.
    size_t types_ = 0;
    // Hashes of the type objects on the current path, innermost last.
    std::vector<Hash> in_progress_;
    // Fetched type objects, owned and freed when the Describer goes.
    std::map<Hash, TypeObject> objects_;
};

}  // namespace

TypeDescription describe_type(dds_entity_t cyclone_participant, const dds_typeinfo_t &information,
                              dds_duration_t timeout) {
    // A missing or empty complete identifier means the endpoint announced no named form, so the
    // walk is skipped and nothing is looked up.
    const ddsi_typeid_t *complete = ddsi_typeinfo_complete_typeid(&information);
    if (complete == nullptr || ddsi_typeid_is_none(complete))
        return {"", "the endpoint announced only the minimal form of its type, without names"};
    try {
        // Names from the network may be invalid UTF-8: replaced, never a reason to fail.
        return {Describer(cyclone_participant, timeout).describe(complete->x).dump(-1, ' ', false,
                                                                                  Json::error_handler_t::replace),
                ""};
    } catch (const std::exception &failure) {  // Unsupported, or a type too large for memory
        return {"", failure.what()};
    }
}

}  // namespace norvadds
