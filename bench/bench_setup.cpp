#include "bench_setup.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string write_file(const std::string &path, const std::string &text) {
    FILE *file = fopen(path.c_str(), "w");
    if (file != nullptr) {
        fputs(text.c_str(), file);
        fclose(file);
    }
    return path;
}

}  // namespace

void configure_inprocess_monitor(const char *folder) {
    std::string dir = folder;
    mkdir(dir.c_str(), 0700);
    std::string monitor = "MONITORING:\n  domain_id: 0\n";
    for (const char *t : {"DomainParticipantDescription", "DataWriterDescription", "DataReaderDescription",
                          "DomainParticipantEntityStatistics", "DataWriterEntityStatistics",
                          "DataReaderEntityStatistics"})
        monitor += std::string("  ") + t + ":\n    topic_name: x\n    type_name: y\n";
    monitor += "DATA_CAPTURE:\n  time_based_filter:\n    minimum_separation:\n      sec: 0\n      nanosec: 0\n";
    monitor += "LOGGING:\n  type: console\n  level: error\n";
    setenv("MONITOR_CONFIG", write_file(dir + "/monitor.yaml", monitor).c_str(), 1);
    setenv("VODAZADA_CONFIG",
           write_file(dir + "/dds.yaml", "DDS:\n  transport: none\nMONITORING:\n  subscription: true\n").c_str(), 1);
}
