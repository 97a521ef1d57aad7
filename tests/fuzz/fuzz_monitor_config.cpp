// Any file given as the monitor's configuration: loaded and checked, then released.
#include <cstdlib>

#include "fuzz_file.h"
#include "orrery_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    setenv("MONITOR_CONFIG", fuzz::write_file("monitor.yaml", data, size).c_str(), 1);
    orrery_config_init();
    orrery_config_shutdown();
    return 0;
}
