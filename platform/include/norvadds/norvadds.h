/* Umbrella header of libnorvadds. */
#ifndef NORVADDS_NORVADDS_H
#define NORVADDS_NORVADDS_H

#include "norvadds/capture.h"
#include "norvadds/config_doc.h"
#include "norvadds/dds.h"
#include "norvadds/file_utils.h"
#include "norvadds/log_core.h"
#include "norvadds/text_stream.h"
#include "norvadds/utf8_text.h"

#endif
