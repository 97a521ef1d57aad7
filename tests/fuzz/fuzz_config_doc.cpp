// Any file given as a configuration document: parsed, then every node walked through the
// public accessors, as the loaders do.
#include <norvadds/config_doc.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz_file.h"

namespace {

// Aliases can make a small document a huge tree: the walk stops after so many nodes.
constexpr int kMaxDepth = 6;
constexpr uint32_t kMaxChildren = 16;
constexpr int kMaxVisits = 500;

void read_scalar(const config_doc *doc, const char *path) {
    bool boolean;
    int32_t i32;
    uint32_t u32;
    int64_t i64;
    uint64_t u64;
    config_doc_get_datatypes(doc, path);
    config_doc_get_bool(doc, path, &boolean);
    config_doc_get_int32(doc, path, &i32);
    config_doc_get_uint32(doc, path, &u32);
    config_doc_get_int64(doc, path, &i64);
    config_doc_get_uint64(doc, path, &u64);
    const char *text = config_doc_get(doc, path);
    if (text != nullptr) (void)std::strlen(text);
}

// Visits the node at path and its children: mapping values by key, sequence items by index.
void walk(const config_doc *doc, const std::string &path, int depth, int &visits) {
    if (++visits > kMaxVisits) return;
    int type = config_doc_type(doc, path.c_str());
    read_scalar(doc, path.c_str());
    if (depth == kMaxDepth) return;
    if (type == CONFIG_DOC_MAPPING) {
        std::vector<const char *> keys(config_doc_get_keys(doc, path.c_str(), nullptr, 0));
        uint32_t stored = static_cast<uint32_t>(std::min<size_t>(keys.size(), kMaxChildren));
        config_doc_get_keys(doc, path.c_str(), keys.data(), stored);
        for (uint32_t i = 0; i < stored; ++i) walk(doc, path + "/" + keys[i], depth + 1, visits);
    } else if (type == CONFIG_DOC_SEQUENCE) {
        for (uint32_t i = 0; i < kMaxChildren; ++i) {
            std::string item = path + "/" + std::to_string(i);
            if (config_doc_type(doc, item.c_str()) == CONFIG_DOC_UNDEFINED) break;
            walk(doc, item, depth + 1, visits);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    config_doc *doc = config_doc_create(fuzz::write_file("document.yaml", data, size).c_str());
    if (doc == nullptr) return 0;
    int visits = 0;
    walk(doc, "", 0, visits);
    config_doc_destroy(doc);
    return 0;
}
