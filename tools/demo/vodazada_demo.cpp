// The demo domain: starts one process per participant of the scenario, per ROS 2 participant and
// per other program, and runs until it is stopped (Ctrl-C or SIGTERM), then stops them all.
// SIGUSR1 goes on to the ROS 2 participants, each of which then removes its last node.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <norvadds/config_doc.h>

#include "demo_scenario.h"

namespace {

volatile sig_atomic_t stopping = 0;
volatile sig_atomic_t removing_ros2_node = 0;

void stop(int) { stopping = 1; }
void remove_ros2_node(int) { removing_ros2_node = 1; }

// The folder this program lives in: the participant programs are built beside it.
std::string own_folder() {
    char path[PATH_MAX] = {};
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    std::string folder(path, static_cast<size_t>(length));
    return folder.substr(0, folder.rfind('/'));
}

// Splits a program's command line at spaces and puts the domain id in place of "{domain}".
std::vector<std::string> program_arguments(const std::string &command_line, int32_t domain_id) {
    std::vector<std::string> arguments;
    size_t start = 0;
    while (start < command_line.size()) {
        size_t end = command_line.find(' ', start);
        if (end == std::string::npos) end = command_line.size();
        std::string argument = command_line.substr(start, end - start);
        if (argument == "{domain}") argument = std::to_string(domain_id);
        if (!argument.empty()) arguments.push_back(argument);
        start = end + 1;
    }
    return arguments;
}

// Starts a program of the scenario, which does not outlive the launcher; with drop_output, what
// it prints is dropped (its errors are kept).
pid_t start_child(std::vector<std::string> arguments, bool drop_output) {
    if (arguments.empty()) return -1;
    pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        int null_output = drop_output ? open("/dev/null", O_WRONLY) : -1;
        if (null_output >= 0) dup2(null_output, STDOUT_FILENO);
        std::vector<char *> argv;
        for (std::string &argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        fprintf(stderr, "demo: cannot start %s: %s\n", argv[0], strerror(errno));
        _exit(127);
    }
    return child;
}

// Gives the participants the monitor's Cyclone configuration (DDS/cyclone_config of the DDS
// library's YAML file), so that they meet the monitor on the same network.
bool use_cyclone_config_of(const char *dds_yaml) {
    config_doc *doc = config_doc_create(dds_yaml);
    if (doc == nullptr) return false;
    const char *config = config_doc_get(doc, "/DDS/cyclone_config");
    if (config != nullptr && config[0] != '\0') setenv("CYCLONEDDS_URI", config, 1);
    config_doc_destroy(doc);
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2 && !(argc == 4 && strcmp(argv[2], "--dds-config") == 0)) {
        fprintf(stderr, "usage: %s <scenario.yaml> [--dds-config <monitor_vodazada.yaml>]\n", argv[0]);
        return 2;
    }
    if (argc == 4 && !use_cyclone_config_of(argv[3])) {
        fprintf(stderr, "demo: cannot read %s\n", argv[3]);
        return 2;
    }
    DemoScenario scenario;
    if (!load_demo_scenario(argv[1], &scenario)) return 2;
    struct sigaction action {};
    action.sa_handler = stop;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    action.sa_handler = remove_ros2_node;
    sigaction(SIGUSR1, &action, nullptr);

    std::string folder = own_folder();
    std::vector<pid_t> children, ros2_children;
    auto keep = [](pid_t child, std::vector<pid_t> *started) {
        if (child > 0) started->push_back(child);
    };
    for (size_t i = 0; i < scenario.participants.size(); ++i) {
        const DemoParticipantConfig &participant = scenario.participants[i];
        std::string program = folder + (participant.extended_types ? "/demo_participant_extended" : "/demo_participant");
        keep(start_child({program, argv[1], std::to_string(i)}, false), &children);
    }
    for (const std::string &release : scenario.ros2_participants)
        keep(start_child({folder + "/demo_ros2_" + release, std::to_string(scenario.domain_id)}, false),
             &ros2_children);
    children.insert(children.end(), ros2_children.begin(), ros2_children.end());
    for (const std::string &command_line : scenario.programs)
        keep(start_child(program_arguments(command_line, scenario.domain_id), true), &children);
    printf("demo domain: %zu participants, %zu ROS 2 participants and %zu other programs on domain %d; stop it "
           "with Ctrl-C\n",
           scenario.participants.size(), scenario.ros2_participants.size(), scenario.programs.size(),
           scenario.domain_id);
    fflush(stdout);

    size_t running = children.size();
    while (!stopping && running > 0) {
        int status = 0;
        pid_t ended = waitpid(-1, &status, WNOHANG);
        if (ended > 0) {
            --running;
            fprintf(stderr, "demo: participant process %d ended\n", static_cast<int>(ended));
        } else {
            usleep(100 * 1000);  // a signal cuts the wait short
        }
        if (removing_ros2_node) {
            removing_ros2_node = 0;
            for (pid_t child : ros2_children) kill(child, SIGUSR1);
        }
    }
    for (pid_t child : children) kill(child, SIGTERM);
    while (waitpid(-1, nullptr, 0) > 0) {
    }
    return 0;
}
