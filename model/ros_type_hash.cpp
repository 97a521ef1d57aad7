#include "ros_type_hash.h"

namespace {

const std::string PREFIX = "RIHS01_";
const size_t DIGITS = 64;

// A hex digit's lowercase form; '\0' for any other byte. Locale-free: GTK sets the locale.
char lowercase_hex_digit(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) return c;
    if (c >= 'A' && c <= 'F') return static_cast<char>(c - 'A' + 'a');
    return '\0';
}

}  // namespace

std::string ros_type_hash(const std::string &item_value) {
    if (item_value.size() != PREFIX.size() + DIGITS || item_value.compare(0, PREFIX.size(), PREFIX) != 0) return "";
    std::string hash = PREFIX;
    for (size_t i = PREFIX.size(); i < item_value.size(); ++i) {
        const char digit = lowercase_hex_digit(item_value[i]);
        if (digit == '\0') return "";
        hash += digit;
    }
    return hash;
}
