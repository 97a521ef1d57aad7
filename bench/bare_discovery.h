// The baseline of the discovery benchmarks: a plain Cyclone DDS program that reads
// DCPSPublication and DCPSSubscription with a waitset, and nothing else.
#pragma once

#include <cstddef>

// Creates a participant on domain (configured by CYCLONEDDS_URI) and reads both endpoint topics
// until it has seen endpoints writers and readers on topics named "bench/..."; returns the time
// from its start, in ms. Deletes the participant before returning.
double bare_discovery_ms(int domain, size_t endpoints);
