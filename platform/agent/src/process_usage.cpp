#include "process_usage.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace monitoring_agent {

namespace {

int64_t nanoseconds(const timeval &time) {
    return int64_t(time.tv_sec) * 1000000000 + int64_t(time.tv_usec) * 1000;
}

// The resident set: what the process holds in memory now (statm's second field, in pages).
uint64_t resident_bytes() {
    FILE *statm = fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    unsigned long long size = 0, resident = 0;
    if (fscanf(statm, "%llu %llu", &size, &resident) != 2) resident = 0;
    fclose(statm);
    return resident * uint64_t(sysconf(_SC_PAGESIZE));
}

}  // namespace

ProcessUsage read_process_usage() {
    ProcessUsage usage;
    rusage own{};
    if (getrusage(RUSAGE_SELF, &own) == 0) {
        usage.user_cpu_ns = nanoseconds(own.ru_utime);
        usage.kernel_cpu_ns = nanoseconds(own.ru_stime);
    }
    usage.total_memory_bytes = resident_bytes();
    return usage;
}

}  // namespace monitoring_agent
