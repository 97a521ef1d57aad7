// The window served to a web browser: a broadwayd of the monitor's own, on a display in a
// private runtime folder (so always free), bound to one address and port. It never outlives the monitor: stopped when this
// object goes, and sent SIGTERM by the kernel when the monitor dies any other way.
#pragma once

#include <sys/types.h>

#include <string>

class WebDisplay {
public:
    WebDisplay() = default;
    ~WebDisplay();
    WebDisplay(const WebDisplay &) = delete;
    WebDisplay &operator=(const WebDisplay &) = delete;

    // Starts broadwayd, waits until it listens, points GTK at it and returns the page's address;
    // empty with *error set when broadwayd cannot start (port taken, no broadwayd, ...).
    std::string start(const std::string &address, int port, std::string *error);

private:
    // Starts broadwayd; true once it listens, false (its output in *output) when it ended or
    // did not listen in time.
    bool launch(const std::string &address, int port, std::string *output);
    void stop();

    pid_t pid_ = -1;
    int output_fd_ = -1;         // broadwayd's standard output and error
    unsigned output_watch_ = 0;  // forwards them to ours once it runs
    std::string runtime_folder_;
};
