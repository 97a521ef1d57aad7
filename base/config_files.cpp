/*
 * Chooses one configuration file by precedence: the option value, then a non-empty environment
 * variable, then the default name in the working directory, then the fixed path. Existence is
 * checked only for the option and the variable.
 */
#include "config_files.h"

#include <cstdlib>

#include <norvadds/file_utils.h>

const ConfigFileSearch MONITOR_CONFIG_FILE = {"--config", "MONITOR_CONFIG", "monitor.yaml",
                                              "/etc/dizirare/dds-tools/monitor/monitor.yaml"};
const ConfigFileSearch DDS_CONFIG_FILE = {"--dds-config", "MONITOR_VODAZADA_CONFIG", "monitor_vodazada.yaml",
                                          "/etc/dizirare/dds-tools/monitor/monitor_vodazada.yaml"};

bool choose_config_file(const ConfigFileSearch &search, const std::string &option_value, ChosenConfigFile *chosen,
                        std::string *error) {
    const char *variable_value = getenv(search.variable);
    if (!option_value.empty()) *chosen = {option_value, search.option};
    else if (variable_value != nullptr && *variable_value != '\0') *chosen = {variable_value, search.variable};
    else if (file_exists(search.default_name)) *chosen = {search.default_name, "the working directory"};
    else *chosen = {search.fixed_path, "the fallback path"};
    // Working-directory and fallback choices return unchecked: the working-directory file was just
    // seen to exist, and the fallback path need not exist.
    if (chosen->chosen_by != search.option && chosen->chosen_by != search.variable) return true;
    if (file_exists(chosen->path.c_str())) return true;
    *error = "No such file: " + chosen->path + " (named by " + chosen->chosen_by + ")";
    return false;
}
