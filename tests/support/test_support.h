// Helpers for the test suites: temporary files and folders, environment variables set for one
// test, and capture of what a function writes to standard output.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace test_support {

// A fresh folder under the system's temporary folder, removed with its content at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    // Writes content to <folder>/<name> and returns the file's path.
    std::string write(const std::string &name, const std::string &content) const;

private:
    std::string path_;
};

// Sets (or with unset = true removes) an environment variable and restores it on destruction.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const std::string &value);
    explicit ScopedEnv(const char *name);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    std::string name_;
    bool had_value_;
    std::string old_value_;
};

// Runs fn and returns everything written to standard output meanwhile (file descriptor 1).
std::string capture_stdout(const std::function<void()> &fn);

// Reads a whole file; empty when it cannot be read.
std::string read_file(const std::string &path);

// Points the DDS library at a configuration written into dir: the in-process transport, with
// or without the monitoring subscription. Returns the file's path, also exported as
// VODAZADA_CONFIG.
std::string use_inprocess_dds(const TempDir &dir, bool monitoring = true);

// Splits text into lines without their line ends.
std::vector<std::string> lines_of(const std::string &text);

// How many lines of text hold part.
size_t lines_holding(const std::string &text, const std::string &part);

// The message texts of log lines ("<date> <time> <LEVEL> <logger> <text>"), in order.
std::vector<std::string> log_texts(const std::string &output);

// A parameterised case's name as GoogleTest accepts it: letters and digits, '_' for the rest.
std::string test_name_of(const std::string &description);

// Runs a shell command; returns its exit status and what it wrote on stdout and stderr.
struct CommandResult {
    int exit_status;  // -1 when it did not exit normally
    std::string output;
};
CommandResult run_command(const std::string &shell_command);

}  // namespace test_support
