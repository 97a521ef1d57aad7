// A real full disk for the tests: a tmpfs of a given size, mounted in a mount namespace of the
// test's own (private, so that the mount is seen by the calling thread and the threads it starts
// afterwards, and nowhere else on the machine), with a filler file that takes all its free space
// and gives it back. Mounting needs root, as the tests run in CI.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace test_support {

class SmallDisk {
public:
    // Mounted at folder (created); nullptr with *why set when this process may not mount one.
    static std::unique_ptr<SmallDisk> mount(const std::string &folder, size_t bytes, std::string *why);
    // Unmounts it.
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    const std::string &folder() const { return folder_; }
    // Writes the filler until the disk is full.
    void fill();
    // Removes the filler: its space is free again.
    void free_space();

private:
    explicit SmallDisk(std::string folder) : folder_(std::move(folder)) {}
    std::string filler() const { return folder_ + "/filler"; }

    std::string folder_;
};

}  // namespace test_support
