// VodazADA Monitor: a monitor of one DDS domain, in a window or headless; see startup.h.
#include "startup.h"

int main(int argc, char **argv) { return orrery_main(argc, argv); }
