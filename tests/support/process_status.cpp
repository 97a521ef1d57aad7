/*
 * Reads one "Name:" line of /proc/PID/status and returns its number, or 0 when the file cannot be
 * opened or the line is not there.
 */
#include "process_status.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

long process_memory_kb(pid_t pid, const char *field) {
    FILE *file = fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (file == nullptr) return 0;
    // The colon keeps one field's name from matching a longer name that starts with it.
    const std::string name = std::string(field) + ":";
    long kb = 0;
    char line[256];
    while (fgets(line, sizeof line, file) != nullptr)
        if (strncmp(line, name.c_str(), name.size()) == 0) kb = atol(line + name.size());
    fclose(file);
    return kb;
}
