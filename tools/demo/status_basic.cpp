/*
 * Basic build's demo::Status: code only, so there is nothing extra to fill.
 */
#include "demo_status_variant.h"

const char *const DEMO_STATUS_IDL = "module demo { struct Status { long code; }; };";

void demo_status_fill(demo_Status *) {}
