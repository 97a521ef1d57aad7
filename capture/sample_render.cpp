/*
 * Turns a decoded Value tree into indented text lines or an ordered JSON value, and raw bytes into
 * hex. render_lines walks the tree through add_fields and add_lines, which recurse two spaces
 * deeper per level and use scalar_text for leaves, while render_json recurses on its own. Both
 * paths check every text with utf8_length: the lines escape each ill-formed byte as \xNN through
 * escaped, and the JSON replaces it with U+FFFD through valid_utf8. Both take float text from
 * real_text, so a float32 shows its shortest decimal that reads back as the same float.
 */
#include "sample_render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace capture {
namespace {

using json = nlohmann::ordered_json;

// The length of the well-formed UTF-8 character at text[at], or 0 if the byte there starts none.
size_t utf8_length(const std::string &text, size_t at) {
    // Reads past the end as 0, which is below 0x80, so a character cut off by the end of the text
    // fails its continuation check instead of reading out of range.
    const auto byte = [&](size_t i) { return at + i < text.size() ? static_cast<uint8_t>(text[at + i]) : 0; };
    const auto continuation = [&](size_t i, uint8_t low = 0x80, uint8_t high = 0xbf) {
        return byte(i) >= low && byte(i) <= high;
    };
    const uint8_t lead = byte(0);
    if (lead < 0x80) return 1;
    if (lead >= 0xc2 && lead <= 0xdf) return continuation(1) ? 2 : 0;
    if (lead >= 0xe0 && lead <= 0xef) {
        // After 0xe0 the second byte must be at least 0xa0, since lower values would be overlong
        // forms; after 0xed it must be at most 0x9f, since higher values would encode surrogates.
        const bool second = lead == 0xe0 ? continuation(1, 0xa0) : lead == 0xed ? continuation(1, 0x80, 0x9f)
                                                                               : continuation(1);
        return second && continuation(2) ? 3 : 0;
    }
    if (lead >= 0xf0 && lead <= 0xf4) {
        // After 0xf0 the second byte must be at least 0x90; after 0xf4 it must be at most 0x8f,
        // which caps the character at U+10FFFF. Leads of 0xf5 and up, like 0xc0 and 0xc1, fall
        // through to 0.
        const bool second = lead == 0xf0 ? continuation(1, 0x90) : lead == 0xf4 ? continuation(1, 0x80, 0x8f)
                                                                               : continuation(1);
        return second && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
}

std::string hex_byte(uint8_t byte) {
    char text[3];
    std::snprintf(text, sizeof text, "%02x", byte);
    return text;
}

// The text with escapes for the quote character (none when 0), backslashes, control characters
// and each byte that is not well-formed UTF-8, so that it shows on one line of valid UTF-8.
std::string escaped(const std::string &text, char quote) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const char c = text[at];
        const size_t length = utf8_length(text, at);
        // The quote and backslash come first, so they win over the branches below; with quote 0 no
        // character counts as the quote, not even a NUL byte.
        if ((quote != 0 && c == quote) || c == '\\') out += std::string("\\") + c;
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else if (length == 0 || static_cast<uint8_t>(c) < 0x20 || c == 0x7f) out += "\\x" + hex_byte(uint8_t(c));
        else out.append(text, at, length);
        at += length == 0 ? 1 : length;
    }
    return out;
}

std::string quoted(const std::string &text, char quote) { return quote + escaped(text, quote) + quote; }

std::string valid_utf8(const std::string &text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const size_t length = utf8_length(text, at);
        // Each ill-formed byte, not each run of them, becomes U+FFFD, written as its three UTF-8
        // bytes.
        if (length == 0) out += "\xef\xbf\xbd";
        else out.append(text, at, length);
        at += length == 0 ? 1 : length;
    }
    return out;
}

// The shortest decimal text that reads back as the same value.
std::string real_text(double real, bool single) {
    // NaN and the infinities are handled first: NaN never compares equal, so the loop would never
    // break, and JSON needs these names as strings.
    if (std::isnan(real)) return "NaN";
    if (std::isinf(real)) return real > 0 ? "Infinity" : "-Infinity";
    char text[32];
    // Tries 1 to 17 significant digits and stops at the first that reads back equal; 17 digits
    // always suffice for a double. For a float32 0.1 held as 0.10000000149011612, precision 1
    // gives "0.1", and strtof returns the same float, so "0.1" is kept.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, real);
        if (single ? std::strtof(text, nullptr) == static_cast<float>(real) : std::strtod(text, nullptr) == real) break;
    }
    return text;
}

std::string more_text(uint64_t more) { return "… " + std::to_string(more) + " more"; }

std::string octets_text(const Value &value, const char *separator) {
    std::string text;
    for (uint8_t byte : value.octets) text += (text.empty() ? "" : separator) + hex_byte(byte);
    // A space always comes before the cut count, so the JSON form of 2 kept bytes with 3 cut reads
    // "0aff … 3 more".
    if (value.more > 0) text += (text.empty() ? "" : " ") + more_text(value.more);
    return text;
}

bool is_scalar(const Value &value) {
    return value.kind != Value::Kind::Structure && value.kind != Value::Kind::List;
}

std::string scalar_text(const Value &value) {
    switch (value.kind) {
    case Value::Kind::Boolean: return value.integer ? "true" : "false";
    case Value::Kind::Signed: return std::to_string(value.integer);
    case Value::Kind::Unsigned: return std::to_string(value.unsigned_integer);
    case Value::Kind::Float32: return real_text(value.real, true);
    case Value::Kind::Float64: return real_text(value.real, false);
    case Value::Kind::Char: return quoted(value.text, '\'');
    case Value::Kind::String: return quoted(value.text, '"');
    case Value::Kind::Enumerator: return escaped(value.text, 0);
    case Value::Kind::UnknownEnumerator: return std::to_string(value.integer) + " (no enumerator)";
    // An empty octet value that was not cut shows as [], where octets_text would give an empty
    // string.
    case Value::Kind::Octets: return value.octets.empty() && value.more == 0 ? "[]" : octets_text(value, " ");
    case Value::Kind::Structure:
    case Value::Kind::List: break;
    }
    return {};
}

std::string inline_list(const Value &list) {
    std::string text;
    for (const Value &item : list.items) text += (text.empty() ? "" : ", ") + scalar_text(item);
    if (list.more > 0) text += (text.empty() ? "" : ", ") + more_text(list.more);
    return "[" + text + "]";
}

void add_lines(std::vector<std::string> &lines, size_t indent, const std::string &label, const Value &value);

void add_fields(std::vector<std::string> &lines, size_t indent, const Value &structure) {
    for (const Field &field : structure.fields)
        add_lines(lines, indent, escaped(field.name, 0) + (field.key ? " (key)" : ""), field.value);
}

void add_lines(std::vector<std::string> &lines, size_t indent, const std::string &label, const Value &value) {
    const std::string head = std::string(indent, ' ') + label + ":";
    if (value.kind == Value::Kind::Structure) {
        // An empty structure gets " {}" so that its line does not end in a bare colon.
        lines.push_back(head + (value.fields.empty() ? " {}" : ""));
        add_fields(lines, indent + 2, value);
    } else if (value.kind == Value::Kind::List) {
        // An empty list counts as flat and shows as "label: []"; a single structure or list among
        // the items puts every item on its own indexed lines.
        const bool flat = std::all_of(value.items.begin(), value.items.end(), is_scalar);
        if (flat) return lines.push_back(head + " " + inline_list(value));
        lines.push_back(head);
        for (size_t i = 0; i < value.items.size(); ++i)
            add_lines(lines, indent + 2, "[" + std::to_string(i) + "]", value.items[i]);
        if (value.more > 0) lines.push_back(std::string(indent + 2, ' ') + more_text(value.more));
    } else {
        lines.push_back(head + " " + scalar_text(value));
    }
}

json real_json(const Value &value) {
    // JSON has no number for NaN or the infinities, so they become the strings from real_text.
    if (!std::isfinite(value.real)) return real_text(value.real, false);
    // A float32 as the number its shortest text reads as, 0.1 rather than 0.10000000149011612.
    if (value.kind == Value::Kind::Float32) return std::strtod(real_text(value.real, true).c_str(), nullptr);
    return value.real;
}

}  // namespace

std::vector<std::string> render_lines(const DecodedSample &sample) {
    std::vector<std::string> lines;
    // A structure root lists its members at indent 0 without a line of its own; any other root is
    // labelled "value".
    if (sample.root.kind == Value::Kind::Structure) add_fields(lines, 0, sample.root);
    else add_lines(lines, 0, "value", sample.root);
    // The error follows the lines for everything decoded before decoding stopped.
    if (!sample.error.empty()) lines.push_back("⚠ " + escaped(sample.error, 0));
    return lines;
}

json render_json(const Value &value) {
    switch (value.kind) {
    case Value::Kind::Boolean: return value.integer != 0;
    case Value::Kind::Signed: return value.integer;
    case Value::Kind::Unsigned: return value.unsigned_integer;
    case Value::Kind::Float32:
    case Value::Kind::Float64: return real_json(value);
    case Value::Kind::Char:
    case Value::Kind::String:
    case Value::Kind::Enumerator: return valid_utf8(value.text);
    case Value::Kind::UnknownEnumerator: return value.integer;
    case Value::Kind::Octets: return octets_text(value, "");
    case Value::Kind::Structure: {
        json object = json::object();
        for (const Field &field : value.fields) object[valid_utf8(field.name)] = render_json(field.value);
        return object;
    }
    case Value::Kind::List: {
        json array = json::array();
        for (const Value &item : value.items) array.push_back(render_json(item));
        // The cut count is appended after the kept items as {"more": N}.
        if (value.more > 0) array.push_back({{"more", value.more}});
        return array;
    }
    }
    return nullptr;
}

std::string hex_text(const uint8_t *data, size_t size) {
    std::string text;
    text.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) text += hex_byte(data[i]);
    return text;
}

std::vector<std::string> hex_dump(const uint8_t *data, size_t size) {
    std::vector<std::string> lines;
    for (size_t offset = 0; offset < size; offset += 16) {
        char start[24];
        std::snprintf(start, sizeof start, "%08zx ", offset);
        std::string hex = start, characters;
        for (size_t i = offset; i < offset + 16; ++i) {
            // Bytes missing from the last line are padded with three spaces so that its character
            // column lines up; for 20 bytes, the second line has 4 bytes and 12 blanks.
            hex += i < size ? " " + hex_byte(data[i]) : "   ";
            if (i < size) characters += data[i] >= 0x20 && data[i] < 0x7f ? char(data[i]) : '.';
        }
        lines.push_back(hex + "  |" + characters + "|");
    }
    return lines;
}

}  // namespace capture
