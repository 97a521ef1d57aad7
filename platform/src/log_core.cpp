/*
 * Implements the C loggers, which write formatted lines to standard output or to a rotating
 * LogFile, each serialising output under its own mutex. log_core_create builds a logger from a
 * configuration, log_core_write formats a message outside the lock and writes it under the lock,
 * and log_core_destroy frees everything except the statically built global logger, which needs no
 * setup and is never destroyed.
 */
#include "norvadds/log_core.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "log_file.h"
#include "log_line.h"

// Trivially constructible and destructible, so that the global logger is constant-initialised:
// it works from any static constructor and is still there during static destruction.
struct log_core_impl {
    pthread_mutex_t mutex;
    char *name;               // owned, except for the global logger's
    norvadds::LogFile *file;  // owned; nullptr: console
};

namespace {

// A writable array because impl->name is a char *; it is never freed, since log_core_destroy skips
// the global logger.
char global_name[] = "norvadds";
log_core_impl global_impl = {PTHREAD_MUTEX_INITIALIZER, global_name, nullptr};
// The global logger starts at LOG_CORE_WARN, so lower levels are dropped until its level field is
// changed.
log_core global_logger = {LOG_CORE_WARN, &global_impl};

class MutexLock {
public:
    explicit MutexLock(pthread_mutex_t *mutex) : mutex_(mutex) { pthread_mutex_lock(mutex_); }
    ~MutexLock() { pthread_mutex_unlock(mutex_); }
    MutexLock(const MutexLock &) = delete;
    MutexLock &operator=(const MutexLock &) = delete;

private:
    pthread_mutex_t *mutex_;
};

// Indexed by level value; a nullptr entry marks a value without a name, which log_core_level_name
// prints as a number instead.
const char *const LEVEL_NAMES[] = {"VERBOSE", "DEBUG", "INFO", "WARN", "ERROR", nullptr, "FATAL"};

// The whole line in one write call (continued only when the system takes part of it), so that
// console lines of concurrent writers never mix.
void write_to_console(const std::string &line) {
    const char *data = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t written = write(STDOUT_FILENO, data, left);
        // An interrupted write is retried; any other error, or a write of zero bytes, drops the
        // rest of the line.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        data += written;
        left -= static_cast<size_t>(written);
    }
}

std::unique_ptr<norvadds::LogFile> open_log_file(const log_core_config *config) {
    if (config->path == nullptr || config->path[0] == '\0') {
        fprintf(stderr, "norvadds: file logger without a path\n");
        return nullptr;
    }
    norvadds::LogFileLimits limits = {config->max_size, config->max_lifespan,
                                      config->max_rotation};
    std::string error;
    std::unique_ptr<norvadds::LogFile> file =
        norvadds::LogFile::open(config->path, limits, config->flush_each_line != 0, &error);
    // The reason goes to stderr because the logger being built cannot report it itself.
    if (file == nullptr) fprintf(stderr, "norvadds: %s\n", error.c_str());
    return file;
}

log_core *create_logger(const log_core_config *config, const char *name) {
    std::unique_ptr<norvadds::LogFile> file;
    if (config->type == LOG_CORE_TYPE_FILE) {
        file = open_log_file(config);
        if (file == nullptr) return nullptr;
    }
    // The logger stays in a unique_ptr until its impl exists, so a bad_alloc from the second new
    // frees it; the file is released only once impl owns it.
    std::unique_ptr<log_core> logger(new log_core{config->level, nullptr});
    logger->impl = new log_core_impl{PTHREAD_MUTEX_INITIALIZER, strdup(name), file.get()};
    file.release();
    return logger.release();
}

}  // namespace

log_core *LOG_CORE_GLOBAL_INSTANCE = &global_logger;

void log_core_default_config_stdout(log_core_config *config) {
    *config = log_core_config{};
    config->type = LOG_CORE_TYPE_CONSOLE;
    config->level = LOG_CORE_INFO;
    config->flush_each_line = 1;
}

log_core *log_core_create(const log_core_config *config, const char *name) {
    if (config == nullptr) {
        fprintf(stderr, "norvadds: logger without a configuration\n");
        return nullptr;
    }
    // An explicit name wins over the configuration's; with neither, the name is empty and
    // format_log_line leaves it out.
    if (name == nullptr) name = config->name != nullptr ? config->name : "";
    try {
        return create_logger(config, name);
    } catch (const std::bad_alloc &) {
        fprintf(stderr, "norvadds: out of memory creating a logger\n");
        return nullptr;
    }
}

void log_core_destroy(log_core *logger) {
    // The global logger is statically allocated, so destroying it does nothing; null is ignored
    // too.
    if (logger == nullptr || logger == &global_logger) return;
    delete logger->impl->file;
    free(logger->impl->name);
    pthread_mutex_destroy(&logger->impl->mutex);
    delete logger->impl;
    delete logger;
}

void log_core_write(log_core *logger, int32_t level, const char *file, int line,
                    const char *function, const char *format, ...) {
    if (logger == nullptr || level < logger->level) return;
    log_core_impl *impl = logger->impl;
    va_list args;
    va_start(args, format);
    try {
        // Formatting happens before the lock is taken, so concurrent writers only wait for each
        // other during the output itself.
        std::string text =
            norvadds::format_log_line(level, impl->name, file, line, function, format, args);
        MutexLock lock(&impl->mutex);
        if (impl->file != nullptr)
            impl->file->write_line(text);
        else
            write_to_console(text);
    } catch (const std::bad_alloc &) {
        // Out of memory: the message is lost, the program goes on.
    }
    // Reached on both paths, because the catch swallows the exception instead of leaving the
    // function.
    va_end(args);
}

const char *log_core_level_name(int32_t level) {
    // Example: a negative level such as -1 fails the range test and comes back as "LEVEL-1".
    if (level >= 0 && level <= LOG_CORE_FATAL && LEVEL_NAMES[level] != nullptr)
        return LEVEL_NAMES[level];
    // Unknown levels are named by their number; the text lives until the thread's next call.
    thread_local char unknown[24];
    snprintf(unknown, sizeof unknown, "LEVEL%d", static_cast<int>(level));
    return unknown;
}
