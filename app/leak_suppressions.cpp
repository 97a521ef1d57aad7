// The AddressSanitizer build only: LeakSanitizer reads its default suppressions from these hooks,
// here the list of third-party leaks in cmake/lsan.supp, applied without a report of their use.
extern const char *const LSAN_SUPPRESSIONS;

extern "C" const char *__lsan_default_suppressions() { return LSAN_SUPPRESSIONS; }

extern "C" const char *__lsan_default_options() { return "print_suppressions=0"; }
