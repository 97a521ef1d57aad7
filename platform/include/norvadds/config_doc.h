/* Read-only access to a YAML document by slash-separated paths ("/LOGGING/file/path";
   a sequence element is addressed by its index, "/list/0"). Built on libyaml. */
#ifndef NORVADDS_CONFIG_DOC_H
#define NORVADDS_CONFIG_DOC_H

#include <stdbool.h>
#include <stdint.h>

#include "norvadds/export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct config_doc config_doc;

/* Node kinds returned by config_doc_type. */
#define CONFIG_DOC_UNDEFINED 0
#define CONFIG_DOC_SCALAR 1
#define CONFIG_DOC_SEQUENCE 2
#define CONFIG_DOC_MAPPING 3

/* Representation bits of config_doc_get_datatypes: which readings of a scalar succeed. They are
   decided from the scalar's text. A plain scalar that reads as a number is also a string; a
   quoted scalar is a string only; a null scalar (empty, "~", "null") and a mapping or sequence
   are none of them. */
#define CONFIG_DOC_BOOL 0x1u
#define CONFIG_DOC_INT32 0x40u
#define CONFIG_DOC_UINT32 0x80u
#define CONFIG_DOC_INT64 0x100u
#define CONFIG_DOC_UINT64 0x200u
#define CONFIG_DOC_DOUBLE 0x800u
#define CONFIG_DOC_STRING 0x2000u

/* Opens and parses the file. NULL when it cannot be read or is not valid YAML; the reason is
   logged on LOG_CORE_GLOBAL_INSTANCE. An empty file is a document with no nodes. */
NORVADDS_EXPORT config_doc *config_doc_create(const char *file_path);
NORVADDS_EXPORT void config_doc_destroy(config_doc *doc);

/* CONFIG_DOC_UNDEFINED (0) when no node is at the path. */
NORVADDS_EXPORT int config_doc_type(const config_doc *doc, const char *path);
/* The scalar's text, owned by the document and valid until config_doc_destroy. NULL for a
   missing node, a null scalar, a mapping or a sequence. */
NORVADDS_EXPORT const char *config_doc_get(const config_doc *doc, const char *path);
NORVADDS_EXPORT uint32_t config_doc_get_datatypes(const config_doc *doc, const char *path);

/* Typed readings: true and *out set when the scalar has that representation, else false and
   *out untouched. Booleans are true/false, yes/no, on/off in any case. */
NORVADDS_EXPORT bool config_doc_get_bool(const config_doc *doc, const char *path, bool *out);
NORVADDS_EXPORT bool config_doc_get_int32(const config_doc *doc, const char *path, int32_t *out);
NORVADDS_EXPORT bool config_doc_get_uint32(const config_doc *doc, const char *path, uint32_t *out);
NORVADDS_EXPORT bool config_doc_get_int64(const config_doc *doc, const char *path, int64_t *out);
NORVADDS_EXPORT bool config_doc_get_uint64(const config_doc *doc, const char *path, uint64_t *out);

/* Keys of the mapping at path, in document order, for checking a section for unknown keys.
   Returns the number of keys; stores at most max of them (document-owned texts) in keys. */
NORVADDS_EXPORT uint32_t config_doc_get_keys(const config_doc *doc, const char *path,
                                             const char **keys, uint32_t max);

#ifdef __cplusplus
}
#endif

#endif
