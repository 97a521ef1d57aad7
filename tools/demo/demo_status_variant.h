// The demo participant is built twice, with two demo::Status types of the same name: what
// differs between the builds.
#pragma once

#include "demo_status.h"

// The IDL of this build's demo::Status.
extern const char *const DEMO_STATUS_IDL;
// Fills the members this build's demo::Status has beyond code.
void demo_status_fill(demo_Status *status);
