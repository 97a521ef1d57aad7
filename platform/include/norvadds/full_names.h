/* Full topic and type names. Names from the network that do not fit the 256-byte fields of the
   samples (255 bytes and a terminator) are delivered shortened: a prefix, the mark "…~" and 16
   hex digits of a hash of the whole name, so that distinct names stay distinct. The library
   remembers the full name of every name it shortened. */
#ifndef NORVADDS_FULL_NAMES_H
#define NORVADDS_FULL_NAMES_H

#include "norvadds/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The full name of a topic or type name as delivered in a sample.
   name: a NUL-terminated name, or NULL.
   Returns the full name when the library shortened it: a text owned by the library that stays
   valid until the process ends. Otherwise returns name itself (NULL for NULL).
   Threads: may be called from any thread, also while samples are being delivered. */
NORVADDS_EXPORT const char *norvadds_full_name(const char *name);

#ifdef __cplusplus
}
#endif

#endif
