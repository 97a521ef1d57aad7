/*
 * Mounts a tmpfs of a given size in a mount namespace of the caller's own, unmounts it on
 * destruction, and fills or frees it through one filler file. mount runs its steps in order and
 * stops at the first that fails, naming that step and the errno it left in *why.
 */
#include "small_disk.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace test_support {

std::unique_ptr<SmallDisk> SmallDisk::mount(const std::string &folder, size_t bytes, std::string *why) {
    const std::string size = "size=" + std::to_string(bytes);
    const char *step = nullptr;
    // Each later step runs only when all earlier ones succeeded, so errno still holds the error of
    // the step that failed.
    if (unshare(CLONE_NEWNS) != 0)
        step = "make a mount namespace";
    else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        step = "make the mounts private";
    else if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        step = "create the folder";
    else if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) != 0)
        step = "mount a tmpfs";
    if (step == nullptr) return std::unique_ptr<SmallDisk>(new SmallDisk(folder));
    *why = std::string("cannot ") + step + " for a small disk: " + strerror(errno);
    return nullptr;
}

// MNT_DETACH unmounts even while files on the disk are still open.
SmallDisk::~SmallDisk() { umount2(folder_.c_str(), MNT_DETACH); }

void SmallDisk::fill() {
    int fd = open(filler().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    const std::vector<char> block(4096, 'x');
    // Writes 4 KiB blocks until write returns 0 or fails, which on a full tmpfs it does once no
    // space is left.
    while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {
    }
    if (fd >= 0) close(fd);
}

void SmallDisk::free_space() { unlink(filler().c_str()); }

}  // namespace test_support
