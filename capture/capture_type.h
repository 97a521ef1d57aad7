// A DDS type as the sample renderer needs it: kinds, member names and ids, key flags, bounds,
// enumerators and extensibility. Nested types are shared and immutable, so a description is
// built once per writer's type and read by any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace capture {

enum class TypeKind {
    Boolean, Octet, Char, Int8, UInt8, Int16, UInt16, Int32, UInt32, Int64, UInt64, Float32, Float64,
    String, Enumeration, Structure, Sequence, Array, Union
};

enum class Extensibility { Final, Appendable, Mutable };

struct CaptureType;
using TypePtr = std::shared_ptr<const CaptureType>;

struct Enumerator {
    std::string name;
    int32_t value;
};

// A structure's member; structure() numbers the members given no id by their position.
struct Member {
    static constexpr uint32_t kPositionId = UINT32_MAX;
    std::string name;
    TypePtr type;
    bool key = false;
    uint32_t id = kPositionId;
};

// A union's case: the member sent when the discriminator has one of the labels, or when it has
// none of the other cases' labels for the default case.
struct UnionCase {
    Member member;
    std::vector<int64_t> labels;
    bool is_default = false;
};

struct CaptureType {
    TypeKind kind = TypeKind::Structure;
    std::string name;                      // enumerations and structures
    uint32_t bound = 0;                    // strings and sequences; 0 is unbounded
    uint32_t bit_bound = 32;               // enumerations
    std::vector<Enumerator> enumerators;   // enumerations
    Extensibility extensibility = Extensibility::Final;  // structures and unions
    std::vector<Member> members;           // structures
    TypePtr discriminator;                 // unions: an integer, boolean, character, octet or enumeration
    std::vector<UnionCase> cases;          // unions
    TypePtr element;                       // sequences and arrays
    std::vector<uint32_t> dimensions;      // arrays
};

// Kinds Boolean to Float64.
TypePtr primitive_type(TypeKind kind);
TypePtr string_type(uint32_t bound = 0);
TypePtr enumeration_type(std::string name, std::vector<Enumerator> enumerators, uint32_t bit_bound = 32);
TypePtr structure_type(std::string name, Extensibility extensibility, std::vector<Member> members);
TypePtr sequence_type(TypePtr element, uint32_t bound = 0);
TypePtr array_type(TypePtr element, std::vector<uint32_t> dimensions);
// Cases given no member id are numbered from 1 by their position.
TypePtr union_type(std::string name, Extensibility extensibility, TypePtr discriminator, std::vector<UnionCase> cases);

// Booleans, octets, characters, integers, floats and enumerations: the elements XCDR2 puts in a
// sequence or array without a length header of their own, and the values shown on one line.
bool is_primitive(const CaptureType &type);

}  // namespace capture
