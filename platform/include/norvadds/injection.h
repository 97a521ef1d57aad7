/* Injection: deliver samples to the readers of the live participant as the network would. A
   supported part of the library: the monitor's replay feeds a recording through it on the
   `none` transport, and the tests drive the readers with it. Works with every transport. */
#ifndef NORVADDS_INJECTION_H
#define NORVADDS_INJECTION_H

#include "norvadds/dds.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Deliver one sample to the named reader of the live participant (the most recently created
   one that still exists), as the network would.
   reader_name: one of the dds_*_READER names of norvadds/dds.h.
   sample: a sample in that reader's layout, or NULL for a sample without data (disposed or
   unregistered instance). key: the 16 bytes that the sample information's instance handle will
   designate. The library deep-copies the sample, including the texts and sequences it points to,
   so the caller may free its buffers when the call returns. Delivery to the listener is
   asynchronous, on a library thread; samples injected into one reader reach it in order.
   Threads: any thread but a listener's.
   Returns dds_RETCODE_OK; dds_RETCODE_BAD_PARAMETER when there is no such reader (for example
   the monitoring readers while monitoring is disabled) or a pointer is NULL;
   dds_RETCODE_PRECONDITION_NOT_MET when no participant exists. */
NORVADDS_EXPORT dds_ReturnCode_t norvadds_inject(const char *reader_name, const void *sample,
                                                 const unsigned char key[16]);

/* Block until every sample injected so far has been handed to its reader's listener and every
   listener call has returned. Refused (logged, returns at once) when called from a listener. */
NORVADDS_EXPORT void norvadds_inject_flush(void);

#ifdef __cplusplus
}
#endif

#endif
