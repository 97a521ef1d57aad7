// VodazADA Monitor: a desktop monitor of one DDS domain. Takes no arguments; see startup.h.
#include "startup.h"

int main() { return orrery_main(); }
