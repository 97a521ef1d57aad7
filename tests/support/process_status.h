// What the kernel says of a running process in /proc/PID/status, for tests and benchmarks.
#pragma once

#include <sys/types.h>

// A memory field ("VmRSS", "VmHWM") in KiB; 0 when it cannot be read.
long process_memory_kb(pid_t pid, const char *field);
