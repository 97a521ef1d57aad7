#ifndef NORVADDS_EXPORT_H
#define NORVADDS_EXPORT_H

/* Symbols of the public API are exported from libnorvadds.so; everything else is hidden. */
#define NORVADDS_EXPORT __attribute__((visibility("default")))

#endif
