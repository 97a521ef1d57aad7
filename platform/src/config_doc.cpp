/*
 * Loads a YAML configuration file with libyaml and answers queries on it by slash-separated path.
 * config_doc_create reads the whole file into memory, parses its first document and logs any
 * failure. Queries walk the node tree through find_node and classify scalars with read_scalar, so
 * each typed getter succeeds only when the scalar can be read as that type. Returned texts point
 * into the document and stay valid until config_doc_destroy.
 */
#include "norvadds/config_doc.h"

#include <yaml.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "config_scalar.h"
#include "norvadds/log_core.h"

// The loaded libyaml document; every text handed out points into its scalar storage.
struct config_doc {
    yaml_document_t document;
};

namespace {

using norvadds::read_scalar;
using norvadds::ScalarReading;

// Reads in 64 KiB chunks until fread returns 0. End of file and a read error both end the loop, so
// ferror tells them apart. errno is saved across fclose so that the caller's strerror reports the
// read failure, not fclose's.
bool read_whole_file(const char *path, std::string *text) {
    FILE *file = fopen(path, "rbe");
    if (file == nullptr) return false;
    char chunk[65536];
    size_t count;
    while ((count = fread(chunk, 1, sizeof chunk, file)) > 0) text->append(chunk, count);
    bool complete = ferror(file) == 0;
    int read_error = errno;
    fclose(file);
    errno = read_error;
    return complete;
}

// libyaml places reader errors (bad encoding, control characters) by byte offset only.
yaml_mark_t mark_of_offset(const std::string &text, size_t offset) {
    yaml_mark_t mark = {};
    size_t line_start = 0;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] != '\n') continue;
        ++mark.line;
        line_start = i + 1;
    }
    mark.column = offset - line_start;
    return mark;
}

void log_parse_error(const char *path, const yaml_parser_t &parser, const std::string &text) {
    if (parser.error == YAML_MEMORY_ERROR) {
        log_core_write(LOG_CORE_GLOBAL_INSTANCE, LOG_CORE_ERROR, nullptr, 0, nullptr,
                       "config file '%s': out of memory while parsing", path);
        return;
    }
    // Reader errors carry only problem_offset, so their mark is rebuilt from the text; other
    // errors give problem_mark. Marks are zero-based, hence the +1 in each message.
    yaml_mark_t mark = parser.error == YAML_READER_ERROR
                           ? mark_of_offset(text, parser.problem_offset)
                           : parser.problem_mark;
    const char *problem = parser.problem != nullptr ? parser.problem : "unknown error";
    if (parser.context == nullptr) {
        log_core_write(LOG_CORE_GLOBAL_INSTANCE, LOG_CORE_ERROR, nullptr, 0, nullptr,
                       "config file '%s' is not valid YAML: %s at line %zu, column %zu", path,
                       problem, mark.line + 1, mark.column + 1);
        return;
    }
    log_core_write(LOG_CORE_GLOBAL_INSTANCE, LOG_CORE_ERROR, nullptr, 0, nullptr,
                   "config file '%s' is not valid YAML: %s at line %zu, column %zu "
                   "(%s at line %zu, column %zu)",
                   path, problem, mark.line + 1, mark.column + 1, parser.context,
                   parser.context_mark.line + 1, parser.context_mark.column + 1);
}

// Loads the file's first document into doc; false, with the reason logged, otherwise.
bool load_first_document(const char *path, const std::string &text, config_doc *doc) {
    yaml_parser_t parser;
    if (yaml_parser_initialize(&parser) == 0) {
        log_core_write(LOG_CORE_GLOBAL_INSTANCE, LOG_CORE_ERROR, nullptr, 0, nullptr,
                       "config file '%s': out of memory while parsing", path);
        return false;
    }
    // libyaml reads straight from text, so text must stay alive until yaml_parser_delete.
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char *>(text.data()),
                                 text.size());
    bool loaded = yaml_parser_load(&parser, &doc->document) != 0;
    if (!loaded) log_parse_error(path, parser, text);
    yaml_parser_delete(&parser);
    return loaded;
}

// libyaml numbers nodes from 1. Index 0, or one past the last node, gives nullptr, so a missing
// root or a dangling reference reads as an absent node.
const yaml_node_t *node_at(const yaml_document_t &document, yaml_node_item_t index) {
    if (index < 1 || index > document.nodes.top - document.nodes.start) return nullptr;
    return document.nodes.start + (index - 1);
}

std::string_view scalar_text(const yaml_node_t &node) {
    return {reinterpret_cast<const char *>(node.data.scalar.value), node.data.scalar.length};
}

// The value of the first pair whose key is segment, so that of duplicate keys the first wins.
const yaml_node_t *mapping_value(const yaml_document_t &document, const yaml_node_t &mapping,
                                 std::string_view segment) {
    for (const yaml_node_pair_t *pair = mapping.data.mapping.pairs.start;
         pair < mapping.data.mapping.pairs.top; ++pair) {
        const yaml_node_t *key = node_at(document, pair->key);
        if (key != nullptr && key->type == YAML_SCALAR_NODE && scalar_text(*key) == segment)
            return node_at(document, pair->value);
    }
    return nullptr;
}

const yaml_node_t *sequence_item(const yaml_document_t &document, const yaml_node_t &sequence,
                                 std::string_view segment) {
    const char *end = segment.data() + segment.size();
    size_t index;
    // Only a full run of decimal digits counts as an index: "01" is 1, while "+1", "-1", "1a" and
    // "" give nullptr. from_chars also turns down an index that overflows size_t.
    std::from_chars_result result = std::from_chars(segment.data(), end, index);
    if (result.ec != std::errc() || result.ptr != end || segment.empty()) return nullptr;
    const yaml_node_item_t *items = sequence.data.sequence.items.start;
    // An index past the end gives nullptr: in a three-item sequence, "2" is the last item and "3"
    // fails.
    if (index >= static_cast<size_t>(sequence.data.sequence.items.top - items)) return nullptr;
    return node_at(document, items[index]);
}

const yaml_node_t *child_node(const yaml_document_t &document, const yaml_node_t &node,
                              std::string_view segment) {
    if (node.type == YAML_MAPPING_NODE) return mapping_value(document, node, segment);
    if (node.type == YAML_SEQUENCE_NODE) return sequence_item(document, node, segment);
    return nullptr;
}

// Walks the slash-separated path from the root; empty segments are skipped, so "" and "/"
// are the root and the leading slash is optional.
const yaml_node_t *find_node(const config_doc *doc, const char *path) {
    if (doc == nullptr || path == nullptr) return nullptr;
    // Node 1 is the root. A document with no nodes makes every path absent, the root included.
    const yaml_node_t *node = node_at(doc->document, 1);
    std::string_view rest(path);
    while (node != nullptr && !rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view segment = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        // For "a//b/", the segments are "a", "" and "b", and only "a" and "b" descend, so the
        // result is the same as for "a/b".
        if (!segment.empty()) node = child_node(doc->document, *node, segment);
    }
    return node;
}

ScalarReading read_node(const yaml_node_t *node) {
    // A missing node, a mapping or a sequence reads as no datatypes. A quoted or block scalar is
    // passed as non-plain and so only ever reads as a string.
    if (node == nullptr || node->type != YAML_SCALAR_NODE) return ScalarReading{};
    return read_scalar(scalar_text(*node), node->data.scalar.style == YAML_PLAIN_SCALAR_STYLE);
}

// Shared by the typed getters: field picks the ScalarReading member that holds the value, and the
// datatype bit decides whether it may be used. out may be NULL to test a path without reading it.
// The cast narrows, which is sound only because the bit has already confirmed the value fits, e.g.
// INT32 reads signed_integer.
template <typename Value, typename Field>
bool read_typed(const config_doc *doc, const char *path, uint32_t datatype, Field field,
                Value *out) {
    ScalarReading reading = read_node(find_node(doc, path));
    if ((reading.datatypes & datatype) == 0) return false;
    if (out != nullptr) *out = static_cast<Value>(reading.*field);
    return true;
}

}  // namespace

config_doc *config_doc_create(const char *file_path) {
    if (file_path == nullptr) {
        log_core_write(LOG_CORE_GLOBAL_INSTANCE, LOG_CORE_ERROR, nullptr, 0, nullptr,
                       "no config file given");
        return nullptr;
    }
    // Allocation failures while reading or from new surface as bad_alloc and are logged instead of
    // escaping through the C API.
    try {
        std::string text;
        if (!read_whole_file(file_path, &text)) {
            log_core_write(LOG_CORE_GLOBAL_INSTANCE, LOG_CORE_ERROR, nullptr, 0, nullptr,
                           "cannot read config file '%s': %s", file_path, strerror(errno));
            return nullptr;
        }
        config_doc *doc = new config_doc;
        if (load_first_document(file_path, text, doc)) return doc;
        delete doc;
    } catch (const std::bad_alloc &) {
        log_core_write(LOG_CORE_GLOBAL_INSTANCE, LOG_CORE_ERROR, nullptr, 0, nullptr,
                       "config file '%s': out of memory while reading", file_path);
    }
    return nullptr;
}

void config_doc_destroy(config_doc *doc) {
    if (doc == nullptr) return;
    yaml_document_delete(&doc->document);
    delete doc;
}

// Maps libyaml node kinds onto the CONFIG_DOC_* kinds. An absent path, or any other node kind,
// gives CONFIG_DOC_UNDEFINED.
int config_doc_type(const config_doc *doc, const char *path) {
    const yaml_node_t *node = find_node(doc, path);
    if (node == nullptr) return CONFIG_DOC_UNDEFINED;
    switch (node->type) {
    case YAML_SCALAR_NODE: return CONFIG_DOC_SCALAR;
    case YAML_SEQUENCE_NODE: return CONFIG_DOC_SEQUENCE;
    case YAML_MAPPING_NODE: return CONFIG_DOC_MAPPING;
    default: return CONFIG_DOC_UNDEFINED;
    }
}

const char *config_doc_get(const config_doc *doc, const char *path) {
    const yaml_node_t *node = find_node(doc, path);
    // Every non-null scalar has the string bit, so "42" and "true" are returned as text too, and a
    // quoted empty string gives "". Plain nulls (~, null, empty) and non-scalars give nullptr.
    // node is dereferenced only when the bit is set.
    if ((read_node(node).datatypes & CONFIG_DOC_STRING) == 0) return nullptr;
    return reinterpret_cast<const char *>(node->data.scalar.value);
}

uint32_t config_doc_get_datatypes(const config_doc *doc, const char *path) {
    return read_node(find_node(doc, path)).datatypes;
}

bool config_doc_get_bool(const config_doc *doc, const char *path, bool *out) {
    return read_typed(doc, path, CONFIG_DOC_BOOL, &ScalarReading::boolean, out);
}

bool config_doc_get_int32(const config_doc *doc, const char *path, int32_t *out) {
    return read_typed(doc, path, CONFIG_DOC_INT32, &ScalarReading::signed_integer, out);
}

bool config_doc_get_uint32(const config_doc *doc, const char *path, uint32_t *out) {
    return read_typed(doc, path, CONFIG_DOC_UINT32, &ScalarReading::unsigned_integer, out);
}

bool config_doc_get_int64(const config_doc *doc, const char *path, int64_t *out) {
    return read_typed(doc, path, CONFIG_DOC_INT64, &ScalarReading::signed_integer, out);
}

bool config_doc_get_uint64(const config_doc *doc, const char *path, uint64_t *out) {
    return read_typed(doc, path, CONFIG_DOC_UINT64, &ScalarReading::unsigned_integer, out);
}

// Counts every scalar key, even past max, so a caller can pass NULL keys once to size the array
// and then call again to fill it. Duplicate keys are each counted and listed. Non-scalar keys are
// skipped and not counted.
uint32_t config_doc_get_keys(const config_doc *doc, const char *path, const char **keys,
                             uint32_t max) {
    const yaml_node_t *node = find_node(doc, path);
    if (node == nullptr || node->type != YAML_MAPPING_NODE) return 0;
    uint32_t count = 0;
    for (const yaml_node_pair_t *pair = node->data.mapping.pairs.start;
         pair < node->data.mapping.pairs.top; ++pair) {
        const yaml_node_t *key = node_at(doc->document, pair->key);
        if (key == nullptr || key->type != YAML_SCALAR_NODE) continue;
        if (keys != nullptr && count < max)
            keys[count] = reinterpret_cast<const char *>(key->data.scalar.value);
        ++count;
    }
    return count;
}
