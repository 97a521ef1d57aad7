/* File system helpers. */
#ifndef NORVADDS_FILE_UTILS_H
#define NORVADDS_FILE_UTILS_H

#include <stdbool.h>

#include "norvadds/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* true when path names an existing regular file (or a link to one). */
NORVADDS_EXPORT bool file_exists(const char *path);

#ifdef __cplusplus
}
#endif

#endif
