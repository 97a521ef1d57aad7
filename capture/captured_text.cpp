/*
 * Formats one captured sample as page lines or as a JSON object. When a type is given, the bytes
 * are decoded with decode_sample; otherwise they fall back to hex.
 */
#include "captured_text.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "sample_render.h"

namespace capture {

std::string source_time_text(const dds_Time_t &time) {
    char text[64];
    std::tm utc{};
    time_t seconds = time.sec;
    // Negative seconds, out-of-range nanoseconds or a failed conversion print the raw pair, so
    // {-1, 5} gives "-1 s 5 ns".
    if (time.sec < 0 || time.nanosec >= 1000000000u || gmtime_r(&seconds, &utc) == nullptr) {
        std::snprintf(text, sizeof text, "%" PRId32 " s %" PRIu32 " ns", time.sec, time.nanosec);
        return text;
    }
    size_t length = strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    // Nanoseconds are zero-padded to nine digits, so 5 ns gives ".000000005Z". Because sec is
    // 32-bit, the year has four digits and the buffer has room.
    std::snprintf(text + length, sizeof text - length, ".%09" PRIu32 "Z", time.nanosec);
    return text;
}

std::vector<std::string> sample_page_lines(const CapturedSample &sample, const CaptureType *type) {
    std::vector<std::string> lines{source_time_text(sample.source_timestamp) + "  writer " +
                                   entity_key_text(sample.writer_key)};
    std::vector<std::string> body =
        type != nullptr ? render_lines(decode_sample(*type, sample.bytes.data(), sample.bytes.size()))
                        : hex_dump(sample.bytes.data(), sample.bytes.size());
    for (std::string &line : body) lines.push_back("  " + std::move(line));
    return lines;
}

nlohmann::ordered_json sample_json(const CapturedSample &sample, const CaptureType *type) {
    nlohmann::ordered_json out;
    out["source_timestamp"] = source_time_text(sample.source_timestamp);
    out["writer"] = entity_key_text(sample.writer_key);
    if (type == nullptr) {
        out["bytes"] = hex_text(sample.bytes.data(), sample.bytes.size());
        return out;
    }
    DecodedSample decoded = decode_sample(*type, sample.bytes.data(), sample.bytes.size());
    out["sample"] = render_json(decoded.root);
    // The partial tree is still written, holding whatever was decoded before the failure.
    if (!decoded.error.empty()) out["error"] = decoded.error;
    return out;
}

}  // namespace capture
