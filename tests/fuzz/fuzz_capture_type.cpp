// A type description and a sample as the DDS library hands them to a capture: the input up to its
// first zero byte is the JSON description, the rest the serialized sample. A description is read
// into a type or refused with an error, never both nor neither; a type read is then used to decode
// and render the sample.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "sample_render.h"
#include "type_description.h"

using namespace capture;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t *const end = data + size;
    const uint8_t *const separator = std::find(data, end, 0);
    const ParsedType parsed =
        parse_type_description(std::string_view(reinterpret_cast<const char *>(data), separator - data));
    if (bool(parsed.type) == !parsed.error.empty()) __builtin_trap();
    if (!parsed.type) return 0;
    const uint8_t *const sample = separator == end ? end : separator + 1;
    DecodeLimits limits;
    limits.max_values = 10000;
    const DecodedSample decoded = decode_sample(*parsed.type, sample, end - sample, limits);
    render_lines(decoded);
    render_json(decoded.root).dump();
    return 0;
}
