// Any file given as the DDS library's configuration: read into its settings or refused.
#include <cstdlib>

#include "fuzz_file.h"
#include "library_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    setenv("VODAZADA_CONFIG", fuzz::write_file("library.yaml", data, size).c_str(), 1);
    norvadds::load_library_config();
    return 0;
}
