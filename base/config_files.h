// Where the monitor's two configuration files are found: the file a command-line option names,
// else the one its environment variable names (an empty variable counts as unset), else the default name in the working directory,
// else the fixed path under /etc. A file named by an option or a variable must exist: a typo
// there is reported, never silently replaced by another file.
#pragma once

#include <string>

// How one configuration file is looked for.
struct ConfigFileSearch {
    const char *option;        // "--config"
    const char *variable;      // "MONITOR_CONFIG"
    const char *default_name;  // looked for in the working directory
    const char *fixed_path;    // under /etc, taken when the default name is missing
};

extern const ConfigFileSearch MONITOR_CONFIG_FILE;
extern const ConfigFileSearch DDS_CONFIG_FILE;

// The file chosen and what chose it: the option, the variable, "the working directory" or "the
// fallback path" (which need not exist: the monitor's own file is then reported as unreadable,
// and the DDS library takes its defaults).
struct ChosenConfigFile {
    std::string path;
    std::string chosen_by;
};

// Chooses the file; option_value is the option's value, empty when not given. False with
// *error set when the option or the variable names a file that does not exist.
bool choose_config_file(const ConfigFileSearch &search, const std::string &option_value, ChosenConfigFile *chosen,
                        std::string *error);
