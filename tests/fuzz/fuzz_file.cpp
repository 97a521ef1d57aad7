/*
 * Gives each process one temporary folder under TMPDIR or /tmp, made on first use through the
 * function-local static, and writes named files into it for loaders that read their input by path.
 * Writing a name again overwrites that file, since "wb" truncates it. At exit the static's
 * destructor removes every name recorded, then the folder.
 */
#include "fuzz_file.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <stdexcept>

namespace fuzz {

namespace {

struct ProcessFolder {
    ProcessFolder() {
        const char *base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/vodazada_fuzz.XXXXXX";
        // mkdtemp fills in the XXXXXX inside pattern's own buffer, so pattern then holds the
        // created path.
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~ProcessFolder() {
        for (const std::string &name : names) std::remove((path + "/" + name).c_str());
        rmdir(path.c_str());
    }
    std::string path;
    std::set<std::string> names;
};

ProcessFolder &folder() {
    static ProcessFolder instance;
    return instance;
}

}  // namespace

std::string write_file(const std::string &name, const uint8_t *data, size_t size) {
    folder().names.insert(name);
    std::string path = folder().path + "/" + name;
    FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) throw std::runtime_error("cannot write " + path);
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
    return path;
}

std::string write_file(const std::string &name, const std::string &text) {
    return write_file(name, reinterpret_cast<const uint8_t *>(text.data()), text.size());
}

}  // namespace fuzz
