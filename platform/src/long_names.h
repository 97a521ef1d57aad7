// Topic and type names that do not fit a 256-byte sample field. Every converter of samples that
// carry such names goes through fitted_name, so that a discovery sample and a monitoring
// description of one entity yield the same text.
#pragma once

#include <cstddef>
#include <string>

namespace norvadds {

// Longest name text that fits a sample's 256-byte name field.
constexpr std::size_t max_name_length = 255;

// name itself when it has at most max_name_length bytes; otherwise a prefix cut at the start of
// a UTF-8 sequence, "…~" and the 64-bit FNV-1a hash of the whole name in 16 hex digits, at most
// max_name_length bytes in all. A shortened name is remembered for norvadds_full_name. NULL
// gives "".
std::string fitted_name(const char *name);

// text cut to at most limit bytes, never inside a UTF-8 sequence.
std::string utf8_prefix(const std::string &text, std::size_t limit);

}  // namespace norvadds
