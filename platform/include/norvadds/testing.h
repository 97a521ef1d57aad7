/* Test hooks: the names the tests have always used for norvadds/injection.h, which documents
   them. */
#ifndef NORVADDS_TESTING_H
#define NORVADDS_TESTING_H

#include "norvadds/injection.h"

#ifdef __cplusplus
extern "C" {
#endif

/* norvadds_inject. */
static inline dds_ReturnCode_t norvadds_testing_inject(const char *reader_name, const void *sample,
                                                       const unsigned char key[16]) {
    return norvadds_inject(reader_name, sample, key);
}

/* norvadds_inject_flush. */
static inline void norvadds_testing_flush(void) { norvadds_inject_flush(); }

#ifdef __cplusplus
}
#endif

#endif
