// Serialized samples written by hand in the capture suites: "00 01 00 00 2a ..." as bytes.
#pragma once

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

inline std::vector<uint8_t> bytes(const std::string &hex) {
    std::vector<uint8_t> out;
    for (size_t at = 0; at < hex.size();) {
        if (std::isspace(static_cast<unsigned char>(hex[at]))) {
            ++at;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(at, 2), nullptr, 16)));
        at += 2;
    }
    return out;
}
