/*
 * Factories that build CaptureType values and hand them out as shared pointers to const, so a
 * description cannot change once built. Each factory starts from of_kind, which sets only the kind
 * and the name, and then fills the fields its kind uses. Structures and unions also give each
 * member without an explicit id an id from its position.
 */
#include "capture_type.h"

namespace capture {
namespace {

CaptureType of_kind(TypeKind kind, std::string name = {}) {
    CaptureType type;
    type.kind = kind;
    type.name = std::move(name);
    return type;
}

}  // namespace

TypePtr primitive_type(TypeKind kind) { return std::make_shared<const CaptureType>(of_kind(kind)); }

TypePtr string_type(uint32_t bound) {
    CaptureType type = of_kind(TypeKind::String);
    type.bound = bound;
    return std::make_shared<const CaptureType>(std::move(type));
}

TypePtr enumeration_type(std::string name, std::vector<Enumerator> enumerators, uint32_t bit_bound) {
    CaptureType type = of_kind(TypeKind::Enumeration, std::move(name));
    type.enumerators = std::move(enumerators);
    type.bit_bound = bit_bound;
    return std::make_shared<const CaptureType>(std::move(type));
}

TypePtr structure_type(std::string name, Extensibility extensibility, std::vector<Member> members) {
    CaptureType type = of_kind(TypeKind::Structure, std::move(name));
    type.extensibility = extensibility;
    // Positions count every member, including those with explicit ids: a (no id), b (id 7) and c
    // (no id) get 0, 7 and 2. Ids are not checked for duplicates.
    for (size_t i = 0; i < members.size(); ++i)
        if (members[i].id == Member::kPositionId) members[i].id = static_cast<uint32_t>(i);
    type.members = std::move(members);
    return std::make_shared<const CaptureType>(std::move(type));
}

TypePtr sequence_type(TypePtr element, uint32_t bound) {
    CaptureType type = of_kind(TypeKind::Sequence);
    type.element = std::move(element);
    type.bound = bound;
    return std::make_shared<const CaptureType>(std::move(type));
}

TypePtr array_type(TypePtr element, std::vector<uint32_t> dimensions) {
    CaptureType type = of_kind(TypeKind::Array);
    type.element = std::move(element);
    type.dimensions = std::move(dimensions);
    return std::make_shared<const CaptureType>(std::move(type));
}

TypePtr union_type(std::string name, Extensibility extensibility, TypePtr discriminator, std::vector<UnionCase> cases) {
    CaptureType type = of_kind(TypeKind::Union, std::move(name));
    type.extensibility = extensibility;
    type.discriminator = std::move(discriminator);
    // Unions count from 1 instead, so cases x and y without ids get 1 and 2.
    for (size_t i = 0; i < cases.size(); ++i)
        if (cases[i].member.id == Member::kPositionId) cases[i].member.id = static_cast<uint32_t>(i + 1);
    type.cases = std::move(cases);
    return std::make_shared<const CaptureType>(std::move(type));
}

// Enumerations are not excluded, so they count as primitive along with the numeric kinds.
bool is_primitive(const CaptureType &type) {
    return type.kind != TypeKind::String && type.kind != TypeKind::Structure && type.kind != TypeKind::Sequence &&
           type.kind != TypeKind::Array && type.kind != TypeKind::Union;
}

}  // namespace capture
