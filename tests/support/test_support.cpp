/*
 * Holds the tests' shared helpers: temporary folders removed with all they hold, environment
 * variables set or unset for one scope and restored, stdout captured from a function, whole files
 * read, a configuration that puts DDS in-process, line-based text checks and shell commands run
 * for their output and exit status.
 */
#include "test_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test_support {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vodazada-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so pattern then holds the created folder's
    // path.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string &name, const std::string &content) const {
    std::string file = path_ + "/" + name;
    // Truncates, so a name written twice holds only the last content.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    return file;
}

// Delegates first, so the old value is saved before it is replaced.
ScopedEnv::ScopedEnv(const char *name, const std::string &value) : ScopedEnv(name) {
    setenv(name, value.c_str(), 1);
}

ScopedEnv::ScopedEnv(const char *name) : name_(name) {
    const char *old = getenv(name);
    had_value_ = old != nullptr;
    if (had_value_) old_value_ = old;
    // Unset even by the constructor that sets a value afterwards, so both constructors start from
    // no value.
    unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (had_value_)
        setenv(name_.c_str(), old_value_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

std::string capture_stdout(const std::function<void()> &fn) {
    // Flushing before the redirect keeps earlier buffered output out of the capture; the flush
    // after fn puts all of fn's buffered output in the file before stdout is restored.
    fflush(stdout);
    char path[] = "/tmp/vodazada-stdout-XXXXXX";
    int capture = mkstemp(path);
    if (capture < 0) throw std::runtime_error("mkstemp failed");
    int saved = dup(STDOUT_FILENO);
    dup2(capture, STDOUT_FILENO);
    fn();
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(capture);
    std::string text = read_file(path);
    unlink(path);
    return text;
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened yields an empty string.
    text << in.rdbuf();
    return text.str();
}

std::string use_inprocess_dds(const TempDir &dir, bool monitoring) {
    std::string file = dir.write("norvadds.yaml", std::string("DDS:\n  transport: none\n"
                                                              "MONITORING:\n  subscription: ") +
                                                      (monitoring ? "true\n" : "false\n"));
    // Set with overwrite and not restored, so it holds for the rest of the process.
    setenv("VODAZADA_CONFIG", file.c_str(), 1);
    return file;
}

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops each newline, and a final newline adds no empty line.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

size_t lines_holding(const std::string &text, const std::string &part) {
    size_t count = 0;
    // Counts lines, not occurrences: a line holding part twice adds 1.
    for (const std::string &line : lines_of(text)) count += line.find(part) != std::string::npos;
    return count;
}

std::vector<std::string> log_texts(const std::string &output) {
    std::vector<std::string> texts;
    for (const std::string &line : lines_of(output)) {
        size_t start = 0;
        // Skips four space-ended fields: "a b c d rest" gives "rest"; a line with fewer than four
        // spaces gives nothing.
        for (int field = 0; field < 4 && start != std::string::npos; ++field) {
            start = line.find(' ', start);
            if (start != std::string::npos) ++start;
        }
        if (start != std::string::npos) texts.push_back(line.substr(start));
    }
    return texts;
}

std::string test_name_of(const std::string &description) {
    std::string name = description;
    for (char &ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

CommandResult run_command(const std::string &shell_command) {
    CommandResult result{-1, ""};
    // stderr is merged into the output, so error messages are captured in order with the rest.
    FILE *pipe = popen((shell_command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, n);
    int status = pclose(pipe);
    // exit_status stays -1 when popen fails or the command ends without a normal exit, such as by
    // a signal.
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    return result;
}

}  // namespace test_support
