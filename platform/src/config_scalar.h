// What a YAML scalar's text can be read as: the representation bits of config_doc_get_datatypes
// and the values behind them.
#pragma once

#include <cstdint>
#include <string_view>

namespace norvadds {

struct ScalarReading {
    uint32_t datatypes = 0;         // CONFIG_DOC_* representation bits
    bool boolean = false;           // with CONFIG_DOC_BOOL
    int64_t signed_integer = 0;     // with CONFIG_DOC_INT32 or CONFIG_DOC_INT64
    uint64_t unsigned_integer = 0;  // with CONFIG_DOC_UINT32 or CONFIG_DOC_UINT64
};

// plain: the scalar was written without quotes or block indicators; only then can it be read
// as a null, a boolean or a number.
ScalarReading read_scalar(std::string_view text, bool plain);

}  // namespace norvadds
