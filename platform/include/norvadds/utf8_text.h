/* Texts made valid UTF-8, for whatever needs it (GTK widgets, log lines). */
#ifndef NORVADDS_UTF8_TEXT_H
#define NORVADDS_UTF8_TEXT_H

#include <stddef.h>

#include "norvadds/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Copies text, up to its terminator or max_length bytes (SIZE_MAX: up to the terminator), into a
   new NUL-terminated string in which each byte that is not part of a well-formed UTF-8 sequence
   becomes U+FFFD; well-formed characters are kept as they are. A NULL text gives "". The caller
   releases the result with free(); NULL only when out of memory. */
NORVADDS_EXPORT char *utf8_make_valid(const char *text, size_t max_length);

#ifdef __cplusplus
}
#endif

#endif
