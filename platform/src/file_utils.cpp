#include "norvadds/file_utils.h"

#include <sys/stat.h>

bool file_exists(const char *path) {
    struct stat info;
    // stat follows links, so a link counts when its target is a regular file.
    return path != nullptr && stat(path, &info) == 0 && S_ISREG(info.st_mode);
}
