/*
 * Parses a user-data value's bounded text into a key-to-value map and looks keys up in it. The
 * length is the smaller of the declared size and the array's capacity, cut at the first NUL.
 */
#include "user_data_items.h"

#include <algorithm>
#include <cstring>

UserDataItems user_data_items(const dds_UserDataQosPolicy &user_data) {
    const char *text = reinterpret_cast<const char *>(user_data.value);
    const size_t length = user_data_text_length(user_data);
    UserDataItems items;
    for (size_t start = 0; start < length;) {
        // The search is bounded by the remaining length because the octets need not end in a NUL.
        // Example: "a=1;b;c=2" yields a→1 and c→2, and "b" is dropped.
        const char *separator = static_cast<const char *>(memchr(text + start, ';', length - start));
        const size_t end = separator != nullptr ? static_cast<size_t>(separator - text) : length;
        const std::string piece(text + start, end - start);
        const size_t equals = piece.find('=');
        if (equals != std::string::npos) items[piece.substr(0, equals)] = piece.substr(equals + 1);
        // With no ';' left, end is length, so this step ends the loop.
        start = end + 1;
    }
    return items;
}

std::string user_data_item(const UserDataItems &items, const char *key) {
    auto found = items.find(key);
    return found != items.end() ? found->second : std::string();
}

size_t user_data_text_length(const dds_UserDataQosPolicy &user_data) {
    return strnlen(reinterpret_cast<const char *>(user_data.value),
                   std::min<size_t>(user_data.size, sizeof user_data.value));
}
