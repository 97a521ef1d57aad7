/*
 * Shortens names longer than max_name_length to a prefix, a mark and a hash of the whole name, and
 * records each shortened name with its full text in a process-wide map under a mutex, so that
 * norvadds_full_name can map it back.
 */
#include "long_names.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "norvadds/full_names.h"

namespace norvadds {

namespace {

const char kMark[] = "\xe2\x80\xa6~";  // "…~"
constexpr std::size_t kHashDigits = 16;
// Sized so that the prefix, the mark and the 16 hash digits together take at most max_name_length
// bytes.
constexpr std::size_t kPrefixLength = max_name_length - (sizeof kMark - 1) - kHashDigits;

uint64_t fnv1a(const char *text, std::size_t length) {
    uint64_t hash = 0xcbf29ce484222325u;
    for (std::size_t i = 0; i < length; ++i) {
        hash ^= static_cast<unsigned char>(text[i]);
        hash *= 0x100000001b3u;
    }
    return hash;
}

// Shortened name -> full name. Entries stay for the life of the process, so the texts handed
// out by norvadds_full_name stay valid.
struct FullNames {
    std::mutex mutex;
    std::unordered_map<std::string, std::string> by_short_name;
};

FullNames &full_names() {
    static FullNames *names = new FullNames;  // never destroyed: callers may hold its texts
    return *names;
}

}  // namespace

std::string utf8_prefix(const std::string &text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t length = limit;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xc0) == 0x80) --length;
    return text.substr(0, length);
}

std::string fitted_name(const char *name) {
    if (name == nullptr) return {};
    const std::size_t length = std::strlen(name);
    if (length <= max_name_length) return std::string(name, length);
    std::string full(name, length);
    char hash[kHashDigits + 1];
    std::snprintf(hash, sizeof hash, "%016" PRIx64, fnv1a(name, length));
    std::string shortened = utf8_prefix(full, kPrefixLength) + kMark + hash;
    FullNames &names = full_names();
    std::lock_guard lock(names.mutex);
    // emplace leaves an existing entry alone, so shortening the same name twice keeps a single
    // entry.
    names.by_short_name.emplace(shortened, std::move(full));
    return shortened;
}

}  // namespace norvadds

const char *norvadds_full_name(const char *name) {
    if (name == nullptr) return nullptr;
    norvadds::FullNames &names = norvadds::full_names();
    std::lock_guard lock(names.mutex);
    auto found = names.by_short_name.find(name);
    // Names that were never shortened come back unchanged; a found text stays valid because
    // entries are never erased or changed.
    return found == names.by_short_name.end() ? name : found->second.c_str();
}
