/* Test hooks: deliver samples to the readers of the live participant as the network would.
   They work with every transport. */
#ifndef NORVADDS_TESTING_H
#define NORVADDS_TESTING_H

#include "norvadds/dds.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Deliver one sample to the named reader of the live participant (the most recently created
   one that still exists), as the network would.
   sample: a sample in that reader's layout, or NULL for a sample without data (disposed or
   unregistered instance). key: the 16 bytes that the sample information's instance handle will
   designate. The library deep-copies the sample, including the texts and sequences it points to,
   so the caller may free its buffers when the call returns. Delivery to the listener is
   asynchronous, on a library thread. Returns dds_RETCODE_OK, or an error when there is no such
   reader (for example the monitoring readers while monitoring is disabled). */
NORVADDS_EXPORT dds_ReturnCode_t norvadds_testing_inject(const char *reader_name, const void *sample,
                                                         const unsigned char key[16]);

/* Block until every sample injected so far has been handed to its reader's listener and every
   listener call has returned. */
NORVADDS_EXPORT void norvadds_testing_flush(void);

#ifdef __cplusplus
}
#endif

#endif
