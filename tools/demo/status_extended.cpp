/*
 * Extended build's demo::Status adds a detail string, filled with a fixed text.
 */
#include "demo_status_variant.h"

const char *const DEMO_STATUS_IDL = "module demo { struct Status { long code; string detail; }; };";

void demo_status_fill(demo_Status *status) { status->detail = const_cast<char *>("extended"); }
