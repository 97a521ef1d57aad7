/* Loggers writing one line per message, "<time> <LEVEL> <name> <text>", to the console
   (standard output) or to a file with size-based rotation. Every function is safe to call from
   several threads at once. */
#ifndef NORVADDS_LOG_CORE_H
#define NORVADDS_LOG_CORE_H

#include <stdint.h>

#include "norvadds/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Levels. There is no level 5. */
#define LOG_CORE_VERBOSE 0
#define LOG_CORE_DEBUG 1
#define LOG_CORE_INFO 2
#define LOG_CORE_WARN 3
#define LOG_CORE_ERROR 4
#define LOG_CORE_FATAL 6

#define LOG_CORE_TYPE_CONSOLE 0
#define LOG_CORE_TYPE_FILE 1

typedef struct log_core_config {
    int32_t type;          /* LOG_CORE_TYPE_FILE: write to path; anything else: console */
    int32_t level;         /* messages below this level are dropped */
    const char *name;      /* logger name written on every line; copied by log_core_create */
    const char *path;      /* log file (file mode); copied by log_core_create */
    uint64_t max_size;     /* bytes; when a write would make the file larger, it is rotated
                              first. 0: no limit */
    int32_t max_lifespan;  /* seconds; rotated files older than this are removed at creation
                              and at each rotation. 0 or negative: kept whatever their age */
    uint64_t max_rotation; /* rotated files kept (path.1 newest to path.N oldest). 0: the file
                              is truncated when it reaches max_size */
    int32_t flush_each_line; /* nonzero: flush after every line (default 1) */
} log_core_config;

/* A logger. level is the public part: writers read it before formatting a message, and
   write only when level <= the message's level. */
typedef struct log_core {
    int32_t level;
    struct log_core_impl *impl;
} log_core;

/* The library's process-wide logger: console, name "norvadds", level LOG_CORE_WARN. It exists
   before main runs and lives until the process ends. */
NORVADDS_EXPORT extern log_core *LOG_CORE_GLOBAL_INSTANCE;

/* Console output at LOG_CORE_INFO, no name, no file limits. */
NORVADDS_EXPORT void log_core_default_config_stdout(log_core_config *config);
/* name, when not NULL, overrides config->name. NULL when the file cannot be opened or the
   configuration is unusable (the reason goes to standard error). */
NORVADDS_EXPORT log_core *log_core_create(const log_core_config *config, const char *name);
NORVADDS_EXPORT void log_core_destroy(log_core *logger);
/* file, line and function name where the message comes from: 0 for none; when file is given,
   "file:line function" is written before the text. Messages below the logger's level are
   dropped. Control characters in the text are written as '?' so one message is one line, and
   bytes outside well-formed UTF-8 sequences as U+FFFD so the line is valid UTF-8. */
NORVADDS_EXPORT void log_core_write(log_core *logger, int32_t level, const char *file, int line,
                                    const char *function, const char *format, ...)
    __attribute__((format(printf, 6, 7)));
/* The level's name as written on each line ("VERBOSE", "DEBUG", ... "FATAL"). */
NORVADDS_EXPORT const char *log_core_level_name(int32_t level);

#ifdef __cplusplus
}
#endif

#endif
