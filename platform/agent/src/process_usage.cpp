#include "process_usage.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace monitoring_agent {

namespace {

int64_t nanoseconds(const timeval &time) {
    return int64_t(time.tv_sec) * 1000000000 + int64_t(time.tv_usec) * 1000;
}

uint64_t virtual_size_bytes() {
    FILE *statm = fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    unsigned long long pages = 0;
    if (fscanf(statm, "%llu", &pages) != 1) pages = 0;
    fclose(statm);
    return pages * uint64_t(sysconf(_SC_PAGESIZE));
}

}  // namespace

ProcessUsage read_process_usage() {
    ProcessUsage usage;
    rusage own{};
    if (getrusage(RUSAGE_SELF, &own) == 0) {
        usage.user_cpu_ns = nanoseconds(own.ru_utime);
        usage.kernel_cpu_ns = nanoseconds(own.ru_stime);
    }
    usage.total_memory_bytes = virtual_size_bytes();
    return usage;
}

}  // namespace monitoring_agent
