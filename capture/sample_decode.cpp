/*
 * Decodes a serialized sample against a CaptureType into a Value tree, for XCDR1 and XCDR2 in
 * either byte order. A Decoder reads the encapsulation header, then walks the type recursively,
 * advancing pos_ up to end_. Window narrows end_ to a delimited section and, when it closes, skips
 * whatever of that section went unread. Any problem throws DecodeFailure carrying the byte offset
 * and the NestedPath. decode_sample returns the tree built so far with that message. Value and
 * depth counters and the item and octet limits bound the work for any input.
 */
#include "sample_decode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "nested_path.h"

namespace capture {
namespace {

constexpr size_t kHeaderSize = 4;
// An EMHEADER keeps the member id in its low 28 bits; the top four bits hold the must-understand
// flag and the length code.
constexpr uint32_t kMemberIdMask = 0x0fffffff;
constexpr uint16_t kParameterIdMask = 0x3fff;
// These are the XCDR1 parameter ids for an extended header, which is followed by a 32-bit id and
// size, and for the end of the list.
constexpr uint16_t kParameterExtended = 0x3f01;
constexpr uint16_t kParameterSentinel = 0x3f02;

struct DecodeFailure {
    std::string message;
};

std::string remaining_text(uint64_t wanted, size_t remaining) {
    return std::to_string(wanted) + " larger than the " + std::to_string(remaining) + " bytes that remain";
}

class Decoder {
public:
    Decoder(const uint8_t *data, size_t size, const DecodeLimits &limits)
        : data_(data), end_(size), limits_(limits) {}

    void sample(const CaptureType &type, Value &out) {
        if (end_ < kHeaderSize) fail("no encapsulation header");
        const uint16_t encapsulation = static_cast<uint16_t>(data_[0] << 8 | data_[1]);
        // Accepted identifiers are 0x0000 to 0x0003 (XCDR1) and 0x0006 to 0x000b (XCDR2). The low
        // bit selects little-endian, so 0x0007 is XCDR2 little-endian.
        if (encapsulation > 0x000b || encapsulation == 0x0004 || encapsulation == 0x0005) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%04x", encapsulation);
            fail(std::string("unknown encapsulation ") + hex);
        }
        xcdr2_ = encapsulation >= 0x0006;
        little_endian_ = (encapsulation & 1) != 0;
        pos_ = kHeaderSize;
        value(type, out);
    }

private:
    // Bytes of the sample read from here on, up to end_ (a delimited member's end, or the sample's).
    class Window {
    public:
        // Every caller checks that size fits in what remains, so the new end_ never passes the old
        // one; windows nest and restore in reverse order.
        Window(Decoder &decoder, size_t size) : decoder_(decoder), saved_end_(decoder.end_) {
            decoder_.end_ = decoder_.pos_ + size;
        }
        ~Window() {
            // Moving pos_ to the window's end skips the bytes not read inside it, such as members
            // added by a newer version of the type or a member the type does not know.
            decoder_.pos_ = decoder_.end_;
            decoder_.end_ = saved_end_;
        }
        Window(const Window &) = delete;
        Window &operator=(const Window &) = delete;

    private:
        Decoder &decoder_;
        size_t saved_end_;
    };

    [[noreturn]] void fail(const std::string &why) const {
        const std::string path = path_.text();
        // Example: "truncated at byte 12 in 'points[3].x'". The offset counts from the start of
        // the data, header included.
        throw DecodeFailure{why + " at byte " + std::to_string(pos_) + (path.empty() ? "" : " in '" + path + "'")};
    }

    size_t remaining() const { return end_ - pos_; }

    void need(size_t size) {
        if (remaining() < size) fail("truncated");
    }

    // XCDR1 aligns each primitive to its size, XCDR2 to at most 4; both from the header's end.
    void align(size_t size) {
        const size_t alignment = xcdr2_ ? std::min<size_t>(size, 4) : size;
        // Example: at offset 4 past the header, an 8-byte read needs 4 padding bytes in XCDR1 and
        // none in XCDR2.
        const size_t padding = (alignment - (pos_ - kHeaderSize) % alignment) % alignment;
        need(padding);
        pos_ += padding;
    }

    uint64_t read_unsigned(size_t size) {
        align(size);
        need(size);
        uint64_t value = 0;
        for (size_t i = 0; i < size; ++i) {
            // Bytes are taken most significant first, so little-endian input is walked backwards:
            // 01 02 read as 2 bytes give 0x0201.
            const uint64_t byte = data_[pos_ + (little_endian_ ? size - 1 - i : i)];
            value = value << 8 | byte;
        }
        pos_ += size;
        return value;
    }

    uint32_t read_u32() { return static_cast<uint32_t>(read_unsigned(4)); }

    int64_t read_signed(size_t size) {
        const uint64_t value = read_unsigned(size);
        // Shifting the value to the top and back sign-extends it, so the single byte 0xff becomes
        // -1.
        const unsigned shift = static_cast<unsigned>(64 - 8 * size);
        return static_cast<int64_t>(value << shift) >> shift;
    }

    // An XCDR2 DHEADER: the size of what follows, which must fit in what remains.
    size_t delimited_size() {
        const uint32_t size = read_u32();
        if (size > remaining()) fail("delimited size " + remaining_text(size, remaining()));
        return size;
    }

    void value(const CaptureType &type, Value &out) {
        count_value();
        switch (type.kind) {
        case TypeKind::Boolean: out.kind = Value::Kind::Boolean, out.integer = read_unsigned(1) != 0; return;
        case TypeKind::Char: out.kind = Value::Kind::Char, out.text = std::string(1, char(read_unsigned(1))); return;
        case TypeKind::Octet:
        case TypeKind::UInt8: return unsigned_value(1, out);
        case TypeKind::UInt16: return unsigned_value(2, out);
        case TypeKind::UInt32: return unsigned_value(4, out);
        case TypeKind::UInt64: return unsigned_value(8, out);
        case TypeKind::Int8: return signed_value(1, out);
        case TypeKind::Int16: return signed_value(2, out);
        case TypeKind::Int32: return signed_value(4, out);
        case TypeKind::Int64: return signed_value(8, out);
        case TypeKind::Float32: return float32(out);
        case TypeKind::Float64: return float64(out);
        case TypeKind::String: return string(out);
        case TypeKind::Enumeration: return enumeration(type, out);
        case TypeKind::Structure:
        case TypeKind::Sequence:
        case TypeKind::Array:
        case TypeKind::Union: return nested(type, out);
        }
    }

    // Bounds the work of any input, elements of zero size included.
    void count_value() {
        if (++values_ > limits_.max_values) fail("more than " + std::to_string(limits_.max_values) + " values");
    }

    void unsigned_value(size_t size, Value &out) {
        out.kind = Value::Kind::Unsigned;
        out.unsigned_integer = read_unsigned(size);
    }

    void signed_value(size_t size, Value &out) {
        out.kind = Value::Kind::Signed;
        out.integer = read_signed(size);
    }

    void float32(Value &out) {
        const uint32_t bits = static_cast<uint32_t>(read_unsigned(4));
        float real;
        std::memcpy(&real, &bits, sizeof real);
        out.kind = Value::Kind::Float32;
        out.real = real;
    }

    void float64(Value &out) {
        const uint64_t bits = read_unsigned(8);
        std::memcpy(&out.real, &bits, sizeof out.real);
        out.kind = Value::Kind::Float64;
    }

    // A length that counts the terminating NUL, then the characters and the NUL.
    void string(Value &out) {
        const uint32_t length = read_u32();
        if (length > remaining()) fail("string length " + remaining_text(length, remaining()));
        const char *characters = reinterpret_cast<const char *>(data_ + pos_);
        out.kind = Value::Kind::String;
        // One trailing NUL is dropped when present, so a length of 0, or a string sent without its
        // NUL, still decodes; length 6 holding "hello" plus NUL gives "hello".
        out.text.assign(characters, length > 0 && characters[length - 1] == '\0' ? length - 1 : length);
        pos_ += length;
    }

    void enumeration(const CaptureType &type, Value &out) {
        // The width follows bit_bound: up to 8 bits is one byte, up to 16 is two, and anything
        // else is four, so bit_bound 12 reads two bytes. A value that matches no enumerator keeps
        // its number as UnknownEnumerator.
        out.integer = read_signed(type.bit_bound <= 8 ? 1 : type.bit_bound <= 16 ? 2 : 4);
        const auto known = std::find_if(type.enumerators.begin(), type.enumerators.end(),
                                        [&](const Enumerator &enumerator) { return enumerator.value == out.integer; });
        out.kind = known == type.enumerators.end() ? Value::Kind::UnknownEnumerator : Value::Kind::Enumerator;
        if (known != type.enumerators.end()) out.text = known->name;
    }

    void nested(const CaptureType &type, Value &out) {
        if (++depth_ > limits_.max_depth) fail("nesting deeper than " + std::to_string(limits_.max_depth));
        out.kind = shape_of(type);
        if (type.kind == TypeKind::Structure) structure(type, out);
        else if (type.kind == TypeKind::Union) union_value(type, out);
        else if (type.kind == TypeKind::Sequence) sequence(type, out);
        else array(type, out);
        --depth_;
    }

    static Value::Kind shape_of(const CaptureType &type) {
        if (type.kind == TypeKind::Structure || type.kind == TypeKind::Union) return Value::Kind::Structure;
        // Only a sequence or a one-dimensional array of octets becomes Octets; a multi-dimensional
        // one becomes a List whose innermost rows dimension() makes Octets.
        const bool one_level = type.kind == TypeKind::Sequence || type.dimensions.size() == 1;
        return one_level && is_octet(*type.element) ? Value::Kind::Octets : Value::Kind::List;
    }

    static bool is_octet(const CaptureType &type) {
        return type.kind == TypeKind::Octet || type.kind == TypeKind::UInt8;
    }

    void structure(const CaptureType &type, Value &out) {
        // Mutable members come behind headers in XCDR2 or as a parameter list in XCDR1. Appendable
        // members get a DHEADER only in XCDR2. Final members, and appendable ones in XCDR1, follow
        // one another without framing.
        if (type.extensibility == Extensibility::Mutable) {
            if (xcdr2_) member_headers(type, out);
            else parameter_list(type, out);
        } else if (type.extensibility == Extensibility::Appendable && xcdr2_) {
            // A writer of an older version of the type may send fewer members.
            Window members(*this, delimited_size());
            members_in_order(type, out, true);
        } else {
            members_in_order(type, out, false);
        }
    }

    void members_in_order(const CaptureType &type, Value &out, bool may_end_early) {
        for (const Member &member : type.members) {
            // Members missing at the window's end are left out of fields instead of failing.
            if (may_end_early && remaining() == 0) return;
            member_value(member, out);
        }
    }

    void member_value(const Member &member, Value &out) {
        NestedPath::Step step(path_, member.name);
        decode_to(*member.type, [&]() -> Value & {
            out.fields.push_back({member.name, member.key, {}});
            return out.fields.back().value;
        });
    }

    // A scalar is added once read; a structure, sequence or array as soon as it starts, so that
    // an error inside it keeps what came before.
    template <typename Slot>
    void decode_to(const CaptureType &type, Slot slot) {
        if (!is_primitive(type) && type.kind != TypeKind::String) return value(type, slot());
        Value scalar;
        value(type, scalar);
        slot() = std::move(scalar);
    }

    // A union as a structure of two fields: "discriminator", then the member it selects, if any.
    void union_value(const CaptureType &type, Value &out) {
        if (!type.discriminator) fail("union without a discriminator type");
        if (type.extensibility == Extensibility::Mutable) fail("mutable unions are not decoded");
        if (type.extensibility == Extensibility::Appendable && xcdr2_) {
            Window members(*this, delimited_size());
            union_members(type, out);
        } else {
            union_members(type, out);
        }
    }

    void union_members(const CaptureType &type, Value &out) {
        // The discriminator is decoded as an ordinary field, and then its label picks the case.
        // When no label matches and there is no default, only the discriminator is kept.
        member_value({"discriminator", type.discriminator}, out);
        if (const UnionCase *selected = case_of(type, label_of(out.fields.back().value)))
            member_value(selected->member, out);
    }

    static int64_t label_of(const Value &discriminator) {
        // Unsigned values are cast, characters become their byte value ('A' gives 65), and
        // booleans, signed integers and enumerators use integer.
        if (discriminator.kind == Value::Kind::Unsigned) return static_cast<int64_t>(discriminator.unsigned_integer);
        if (discriminator.kind == Value::Kind::Char) return static_cast<uint8_t>(discriminator.text[0]);
        return discriminator.integer;
    }

    static const UnionCase *case_of(const CaptureType &type, int64_t label) {
        const UnionCase *fallback = nullptr;
        // A labelled match is returned at once, even when it comes after a default case, so the
        // default is used only when no case carries the label. With cases A (default) and B (label
        // 2), label 2 gives B and label 5 gives A.
        for (const UnionCase &candidate : type.cases) {
            if (std::find(candidate.labels.begin(), candidate.labels.end(), label) != candidate.labels.end())
                return &candidate;
            if (candidate.is_default) fallback = &candidate;
        }
        return fallback;
    }

    const Member *member_with_id(const CaptureType &type, uint32_t id) const {
        const auto member = std::find_if(type.members.begin(), type.members.end(),
                                         [&](const Member &candidate) { return candidate.id == id; });
        return member == type.members.end() ? nullptr : &*member;
    }

    // The member of this id in the next size bytes; a member the type does not know is skipped.
    void member_in(const CaptureType &type, uint32_t id, uint64_t size, Value &out) {
        if (size > remaining()) fail("member size " + remaining_text(size, remaining()));
        Window bytes(*this, size);
        if (const Member *member = member_with_id(type, id)) member_value(*member, out);
    }

    // XCDR2 mutable: a DHEADER, then each member behind an EMHEADER (flag, length code, id).
    void member_headers(const CaptureType &type, Value &out) {
        Window members(*this, delimited_size());
        while (remaining() > 0) {
            const uint32_t header = read_u32();
            // Bits 28 to 30 hold the length code. Bit 31, the must-understand flag, is not
            // checked.
            const unsigned length_code = header >> 28 & 7;
            uint64_t size;
            if (length_code < 4) {
                // Length codes 0 to 3 give sizes of 1, 2, 4 or 8 bytes.
                size = uint64_t{1} << length_code;
            } else if (length_code == 4) {
                size = read_u32();
            } else {
                // The next integer belongs to the member (a length or count) and gives its size.
                const uint64_t next = read_u32();
                pos_ -= 4;
                // Example: code 6 followed by the integer 3 gives 4 + 3 × 4 = 16 bytes, which is
                // that integer plus three four-byte units.
                size = 4 + next * (length_code == 5 ? 1 : length_code == 6 ? 4 : 8);
            }
            member_in(type, header & kMemberIdMask, size, out);
        }
    }

    // XCDR1 mutable: parameters of a 16-bit id and length (or an extended 32-bit pair) up to the
    // sentinel, or to the end of the bytes.
    void parameter_list(const CaptureType &type, Value &out) {
        while (remaining() > 0) {
            // Each parameter starts 4-aligned. Its length is 16 bits, unless the id is the
            // extended one, in which case the following 32-bit pair replaces both.
            align(4);
            uint32_t id = static_cast<uint32_t>(read_unsigned(2)) & kParameterIdMask;
            uint64_t size = read_unsigned(2);
            if (id == kParameterSentinel) break;
            if (id == kParameterExtended) {
                id = read_u32() & kMemberIdMask;
                size = read_u32();
            }
            member_in(type, id, size, out);
        }
    }

    // XCDR2 puts a DHEADER before sequences and arrays of non-primitive elements.
    void sequence(const CaptureType &type, Value &out) {
        // Strings are not primitive, so in XCDR2 a sequence of strings gets a DHEADER while a
        // sequence of integers or enumerations does not.
        if (!xcdr2_ || is_primitive(*type.element)) return elements(*type.element, read_u32(), out);
        Window delimited(*this, delimited_size());
        elements(*type.element, read_u32(), out);
    }

    void array(const CaptureType &type, Value &out) {
        if (type.dimensions.empty()) fail("array without dimensions");
        // Arrays carry no length of their own; their counts come from dimensions.
        if (!xcdr2_ || is_primitive(*type.element)) return dimension(type, 0, out);
        Window delimited(*this, delimited_size());
        dimension(type, 0, out);
    }

    void dimension(const CaptureType &type, size_t level, Value &out) {
        // Example: dimensions {3, 4} of octets give a List of 3 rows, each an Octets value of 4
        // bytes.
        if (level + 1 == type.dimensions.size()) return elements(*type.element, type.dimensions[level], out);
        const bool octets_next = level + 2 == type.dimensions.size() && is_octet(*type.element);
        for (uint32_t i = 0; i < type.dimensions[level]; ++i) {
            NestedPath::Step step(path_, NestedPath::index(i));
            count_value();
            Value skipped;
            // Rows past max_items are still decoded, into a throwaway value, so that pos_
            // advances; each one is counted in out.more.
            Value &item = i < limits_.max_items ? out.items.emplace_back() : skipped;
            item.kind = octets_next ? Value::Kind::Octets : Value::Kind::List;
            dimension(type, level + 1, item);
            if (&item == &skipped) ++out.more;
        }
    }

    // Elements are decoded whether kept or not, since their sizes vary; those past the limit are
    // counted in out.more.
    void elements(const CaptureType &element, uint64_t count, Value &out) {
        // Every element other than a structure or an array takes at least one byte, so a count
        // beyond the remaining bytes is rejected at once. Structures and arrays may take no bytes,
        // so only the value count bounds them.
        const bool sized = element.kind != TypeKind::Structure && element.kind != TypeKind::Array;
        if (sized && count > remaining()) fail("length " + remaining_text(count, remaining()));
        if (is_octet(element)) return octets(count, out);
        for (uint64_t i = 0; i < count; ++i) {
            NestedPath::Step step(path_, NestedPath::index(i));
            if (i < limits_.max_items) {
                decode_to(element, [&]() -> Value & { return out.items.emplace_back(); });
            } else {
                Value skipped;
                value(element, skipped);
                ++out.more;
            }
        }
    }

    void octets(uint64_t count, Value &out) {
        const size_t kept = static_cast<size_t>(std::min<uint64_t>(count, limits_.max_octets));
        // elements() has already checked count against the remaining bytes, so the copy and the
        // advance stay in bounds. With a limit of 16 and 40 octets, 16 are kept and more is 24.
        out.octets.assign(data_ + pos_, data_ + pos_ + kept);
        out.more = count - kept;
        pos_ += count;
    }

    const uint8_t *data_;
    // end_ is the exclusive limit of the current window and pos_ is the next byte to read. Both
    // are offsets into data_, and remaining() relies on pos_ not passing end_.
    size_t end_;
    size_t pos_ = 0;
    const DecodeLimits &limits_;
    bool xcdr2_ = false;
    bool little_endian_ = false;
    size_t depth_ = 0;
    size_t values_ = 0;
    NestedPath path_;
};

}  // namespace

DecodedSample decode_sample(const CaptureType &type, const uint8_t *data, size_t size, const DecodeLimits &limits) {
    DecodedSample sample;
    try {
        // Only DecodeFailure is caught. sample.root keeps the fields, items and octets added
        // before the failure.
        Decoder(data, size, limits).sample(type, sample.root);
    } catch (const DecodeFailure &failure) {
        sample.error = failure.message;
    }
    return sample;
}

}  // namespace capture
