// A captured sample rendered against a type built from the fuzz input (every kind and
// extensibility, unions, nested a few levels) with the rest of the input as its serialized bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

#include "sample_render.h"

using namespace capture;

namespace {

constexpr int kMaxNesting = 5;
constexpr size_t kMaxMembers = 4;
constexpr uint32_t kMaxDimension = 5;

TypePtr any_type(FuzzedDataProvider &input, int nesting) {
    const int last_primitive = static_cast<int>(TypeKind::Float64);
    // Every primitive kind is numbered from zero up to Float64, and the choices past it map to
    // string, enumeration, structure, sequence, union and array (the default), in that order. At
    // nesting 0 only the primitives, string and enumeration can be picked, so the recursion stops
    // within kMaxNesting composite levels.
    const int choice = input.ConsumeIntegralInRange<int>(0, nesting > 0 ? last_primitive + 6 : last_primitive + 2);
    if (choice <= last_primitive) return primitive_type(static_cast<TypeKind>(choice));
    switch (choice - last_primitive) {
    case 1: return string_type();
    // The enumerators include a negative value, and the bit bound is drawn from 8, 16 or 32, so
    // the renderer meets values that are out of range for a narrow bound.
    case 2: return enumeration_type("E", {{"A", 0}, {"B", 1}, {"C", -1}}, input.PickValueInArray({8u, 16u, 32u}));
    case 3: {
        // The values 0 to 2 are cast straight to Extensibility, so this range assumes it has
        // exactly three values.
        const auto extensibility = static_cast<Extensibility>(input.ConsumeIntegralInRange<int>(0, 2));
        // Zero members is allowed, which gives an empty structure.
        std::vector<Member> members(input.ConsumeIntegralInRange<size_t>(0, kMaxMembers));
        for (size_t i = 0; i < members.size(); ++i)
            members[i] = {"m" + std::to_string(i), any_type(input, nesting - 1), input.ConsumeBool(),
                          input.ConsumeIntegralInRange<uint32_t>(0, 7)};
        return structure_type("S", extensibility, std::move(members));
    }
    case 4: return sequence_type(any_type(input, nesting - 1));
    case 5: {
        const auto extensibility = static_cast<Extensibility>(input.ConsumeIntegralInRange<int>(0, 2));
        // The discriminator is built at nesting 0, so it may be any primitive, a string or an
        // enumeration, not only an integer.
        const TypePtr discriminator = any_type(input, 0);
        std::vector<UnionCase> cases(input.ConsumeIntegralInRange<size_t>(0, kMaxMembers));
        for (size_t i = 0; i < cases.size(); ++i)
            cases[i] = {{"c" + std::to_string(i), any_type(input, nesting - 1)},
                        {input.ConsumeIntegralInRange<int64_t>(-1, 3), input.ConsumeIntegralInRange<int64_t>(-1, 3)},
                        input.ConsumeBool()};
        return union_type("U", extensibility, discriminator, std::move(cases));
    }
    default: {
        // One to three dimensions are drawn, each of length 0 to kMaxDimension; a zero dimension
        // gives an array with no elements.
        std::vector<uint32_t> dimensions(input.ConsumeIntegralInRange<size_t>(1, 3));
        for (uint32_t &dimension : dimensions) dimension = input.ConsumeIntegralInRange<uint32_t>(0, kMaxDimension);
        return array_type(any_type(input, nesting - 1), std::move(dimensions));
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider input(data, size);
    const TypePtr type = any_type(input, kMaxNesting);
    DecodeLimits limits;
    // The item and octet limits stay tiny so that decoding often hits them. A depth limit of at
    // least 1 still lets the limit fall below the type's own nesting.
    limits.max_items = input.ConsumeIntegralInRange<size_t>(0, 4);
    limits.max_octets = input.ConsumeIntegralInRange<size_t>(0, 4);
    limits.max_depth = input.ConsumeIntegralInRange<size_t>(1, 8);
    limits.max_values = 10000;
    // Whatever input the type did not consume becomes the serialized sample; it may be empty.
    const std::vector<uint8_t> bytes = input.ConsumeRemainingBytes<uint8_t>();
    const DecodedSample sample = decode_sample(*type, bytes.data(), bytes.size(), limits);
    // The rendered text and JSON are thrown away; only a crash or a sanitizer report counts as a
    // failure.
    render_lines(sample);
    render_json(sample.root).dump();
    hex_dump(bytes.data(), bytes.size());
    return 0;
}
