#include "web_display.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

const char READY_LINE[] = "Listening on";  // and a space before the socket's path
const char DISPLAY[] = ":0";
const auto START_DEADLINE = std::chrono::seconds(10);

// Reads what is there (or waits up to wait_ms for it); false at the end of the output.
bool read_some(int fd, int wait_ms, std::string *output) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, wait_ms) <= 0) return true;
    char buffer[1024];
    ssize_t count = read(fd, buffer, sizeof buffer);
    if (count > 0) output->append(buffer, static_cast<size_t>(count));
    return count > 0 || (count < 0 && errno == EINTR);
}

// broadwayd's later messages (warnings) go to the monitor's standard error, so that its pipe
// never fills and blocks it.
gboolean forward_output(gint fd, GIOCondition, gpointer watch) {
    char buffer[1024];
    ssize_t count = read(fd, buffer, sizeof buffer);
    if (count > 0 || (count < 0 && errno == EINTR)) {
        // A write to our standard error that fails loses that message, nothing more.
        if (count > 0 && write(STDERR_FILENO, buffer, static_cast<size_t>(count)) < 0) errno = 0;
        return G_SOURCE_CONTINUE;
    }
    *static_cast<unsigned *>(watch) = 0;
    return G_SOURCE_REMOVE;
}

// Whether a unix socket listens at path: abstract (as broadwayd makes it on Linux) or a file.
bool socket_listens(const std::string &path) {
    for (bool abstract : {true, false}) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() + 1 >= sizeof address.sun_path) return false;
        memcpy(address.sun_path + (abstract ? 1 : 0), path.data(), path.size());
        socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        bool connected = fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&address), length) == 0;
        if (fd >= 0) close(fd);
        if (connected) return true;
    }
    return false;
}

std::string page_url(const std::string &address, int port) {
    bool v6 = address.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port) + "/";
}

}  // namespace

WebDisplay::~WebDisplay() { stop(); }

// broadwayd and GDK name the display's socket after the user's runtime folder: a private one
// makes display :0 free by construction, whoever else runs broadwayd.
std::string WebDisplay::start(const std::string &address, int port, std::string *error) {
    GError *failure = nullptr;
    gchar *folder = g_dir_make_tmp("vodazada-web-XXXXXX", &failure);
    if (folder == nullptr) {
        *error = std::string("cannot make a folder for broadwayd: ") + failure->message;
        g_error_free(failure);
        return "";
    }
    runtime_folder_ = folder;
    g_free(folder);
    g_setenv("XDG_RUNTIME_DIR", runtime_folder_.c_str(), TRUE);
    std::string output;
    if (!launch(address, port, &output)) {
        size_t ready = output.find(READY_LINE);
        if (ready != std::string::npos) output.erase(ready, output.find('\n', ready) - ready + 1);
        while (!output.empty() && output.back() == '\n') output.pop_back();
        *error = "broadwayd could not serve " + page_url(address, port) + ": " +
                 (output.empty() ? "it said nothing" : output);
        return "";
    }
    // An abstract socket leaves the folder empty: gone at once, so that nothing is left behind
    // however the monitor ends. A socket file keeps it until stop().
    g_rmdir(runtime_folder_.c_str());
    g_setenv("GDK_BACKEND", "broadway", TRUE);
    g_setenv("BROADWAY_DISPLAY", DISPLAY, TRUE);
    output_watch_ = g_unix_fd_add(output_fd_, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                  forward_output, &output_watch_);
    return page_url(address, port);
}

bool WebDisplay::launch(const std::string &address, int port, std::string *output) {
    const std::string port_text = std::to_string(port);
    std::vector<const char *> argv = {"broadwayd", "--address", address.c_str(), "--port", port_text.c_str(),
                                      DISPLAY, nullptr};
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        *output = std::string("cannot make a pipe: ") + strerror(errno) + "\n";
        return false;
    }
    const pid_t monitor = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // Its own process group, so that Ctrl-C reaches the monitor only (which then closes the
        // window and stops broadwayd after it); SIGTERM when the monitor dies, however it dies.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != monitor) _exit(127);
        dup2(pipe_fds[1], STDOUT_FILENO);
        dup2(pipe_fds[1], STDERR_FILENO);
        execvp(argv[0], const_cast<char *const *>(argv.data()));
        const char failed[] = "cannot run broadwayd (Debian package libgtk-3-bin)\n";
        if (write(STDERR_FILENO, failed, sizeof failed - 1) < 0) _exit(127);
        _exit(127);
    }
    close(pipe_fds[1]);
    if (pid < 0) {
        close(pipe_fds[0]);
        *output = std::string("cannot start a process: ") + strerror(errno) + "\n";
        return false;
    }
    pid_ = pid;
    output_fd_ = pipe_fds[0];
    const auto deadline = std::chrono::steady_clock::now() + START_DEADLINE;
    // It prints where its socket is before it binds it; ready once the socket takes connections.
    bool open = true;
    while (open && std::chrono::steady_clock::now() < deadline) {
        open = read_some(output_fd_, 20, output);
        size_t ready = output->find(READY_LINE);
        size_t line_end = output->find('\n', ready);
        if (ready != std::string::npos && line_end != std::string::npos &&
            socket_listens(output->substr(ready + sizeof READY_LINE, line_end - ready - sizeof READY_LINE)) &&
            waitpid(pid_, nullptr, WNOHANG) == 0)
            return true;
    }
    if (open) *output += "it did not listen within 10 s";
    stop();
    return false;
}

void WebDisplay::stop() {
    if (output_watch_ != 0) g_source_remove(output_watch_);
    output_watch_ = 0;
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    pid_ = -1;
    if (output_fd_ >= 0) close(output_fd_);
    output_fd_ = -1;
    if (!runtime_folder_.empty()) {
        g_remove((runtime_folder_ + "/broadway1.socket").c_str());
        g_rmdir(runtime_folder_.c_str());
    }
    runtime_folder_.clear();
}
