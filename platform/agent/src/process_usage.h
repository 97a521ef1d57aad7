// The process's CPU times and memory, for the participant's statistics.
#pragma once

#include <cstdint>

namespace monitoring_agent {

struct ProcessUsage {
    int64_t user_cpu_ns = 0;
    int64_t kernel_cpu_ns = 0;
    uint64_t total_memory_bytes = 0;  // the process's resident set; 0 when unknown
};

ProcessUsage read_process_usage();

}  // namespace monitoring_agent
