/*
 * Loads the library configuration from the YAML file named by VODAZADA_CONFIG, falling back to
 * defaults when no file is named or present. load_library_config parses the file, and
 * read_document checks that the root, DDS and MONITORING are mappings, warns about unknown keys,
 * then runs the value readers in turn. Each reader leaves the default in place when its key is
 * absent, and the first invalid value turns the whole result into std::nullopt.
 */
#include "library_config.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "library_log.h"
#include "norvadds/config_doc.h"
#include "norvadds/file_utils.h"

namespace norvadds {

namespace {

constexpr const char *kFileVariable = "VODAZADA_CONFIG";

bool is_present(const config_doc *doc, const char *path) {
    return config_doc_type(doc, path) != CONFIG_DOC_UNDEFINED;
}

// An empty value ("DDS:" with nothing under it) counts as an empty mapping.
bool is_mapping_or_empty(const config_doc *doc, const char *path) {
    int type = config_doc_type(doc, path);
    if (type == CONFIG_DOC_MAPPING || type == CONFIG_DOC_UNDEFINED) return true;
    // A scalar with no data types is how an empty value appears; a scalar that carries any data
    // type fails.
    return type == CONFIG_DOC_SCALAR && config_doc_get_datatypes(doc, path) == 0;
}

void warn_unknown_keys(const config_doc *doc, const char *path,
                       std::initializer_list<const char *> known, const char *file) {
    // The first call, with no buffer, only counts the keys; the second fills a vector of exactly
    // that size.
    std::vector<const char *> keys(config_doc_get_keys(doc, path, nullptr, 0));
    config_doc_get_keys(doc, path, keys.data(), static_cast<uint32_t>(keys.size()));
    for (const char *key : keys) {
        bool is_known = false;
        for (const char *name : known) is_known |= std::strcmp(key, name) == 0;
        if (!is_known)
            NORVADDS_LOG(LOG_CORE_WARN, "norvadds: unknown key %s/%s in %s ignored", path, key,
                         file);
    }
}

bool check_sections_are_mappings(const config_doc *doc, const char *file) {
    // The root comes first, and its message names it as "the document" because its path is empty.
    for (const char *path : {"", "/DDS", "/MONITORING"}) {
        if (is_mapping_or_empty(doc, path)) continue;
        NORVADDS_LOG(LOG_CORE_ERROR, "norvadds: %s in %s must be a mapping of keys",
                     *path != '\0' ? path : "the document", file);
        return false;
    }
    return true;
}

bool read_transport(const config_doc *doc, const char *file, TransportKind *transport) {
    const char *path = "/DDS/transport";
    if (!is_present(doc, path)) return true;
    const char *value = config_doc_get(doc, path);
    // Only these two exact, case-sensitive texts are accepted; any other value, or none, is an
    // error and the default is left untouched.
    if (value != nullptr && std::strcmp(value, "cyclone") == 0) {
        *transport = TransportKind::cyclone;
    } else if (value != nullptr && std::strcmp(value, "none") == 0) {
        *transport = TransportKind::none;
    } else {
        NORVADDS_LOG(LOG_CORE_ERROR, "norvadds: %s in %s must be cyclone or none", path, file);
        return false;
    }
    return true;
}

bool read_cyclone_config(const config_doc *doc, const char *file, std::string *cyclone_config) {
    const char *path = "/DDS/cyclone_config";
    if (!is_present(doc, path)) return true;
    if ((config_doc_get_datatypes(doc, path) & CONFIG_DOC_STRING) == 0) {
        NORVADDS_LOG(LOG_CORE_ERROR, "norvadds: %s in %s must be a string", path, file);
        return false;
    }
    *cyclone_config = config_doc_get(doc, path);
    return true;
}

bool read_subscription(const config_doc *doc, const char *file, bool *subscription) {
    const char *path = "/MONITORING/subscription";
    // An absent key keeps the default true; a value config_doc_get_bool cannot read as a boolean
    // is the only error.
    if (!is_present(doc, path) || config_doc_get_bool(doc, path, subscription)) return true;
    NORVADDS_LOG(LOG_CORE_ERROR, "norvadds: %s in %s must be true or false", path, file);
    return false;
}

std::optional<LibraryConfig> read_document(const config_doc *doc, const char *file) {
    if (!check_sections_are_mappings(doc, file)) return std::nullopt;
    warn_unknown_keys(doc, "", {"DDS", "MONITORING"}, file);
    warn_unknown_keys(doc, "/DDS", {"transport", "cyclone_config"}, file);
    warn_unknown_keys(doc, "/MONITORING", {"subscription"}, file);
    LibraryConfig config;
    // The && chain stops at the first failing reader, so only that error is logged and the later
    // fields are not read.
    bool valid = read_transport(doc, file, &config.transport) &&
                 read_cyclone_config(doc, file, &config.cyclone_config) &&
                 read_subscription(doc, file, &config.monitoring_subscription);
    if (!valid) return std::nullopt;
    return config;
}

}  // namespace

std::optional<LibraryConfig> load_library_config() {
    const char *file = std::getenv(kFileVariable);
    // An empty variable counts as unset, and a named file that does not exist is not an error:
    // both cases give the defaults.
    if (file == nullptr || *file == '\0' || !file_exists(file)) return LibraryConfig{};
    config_doc *doc = config_doc_create(file);
    if (doc == nullptr) {
        NORVADDS_LOG(LOG_CORE_ERROR, "norvadds: cannot read the library configuration %s", file);
        return std::nullopt;
    }
    // The document is destroyed whether or not it was valid; the result holds only copies of its
    // values.
    std::optional<LibraryConfig> config = read_document(doc, file);
    config_doc_destroy(doc);
    return config;
}

}  // namespace norvadds
