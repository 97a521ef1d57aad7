#include "recording_session.h"

#include <memory>
#include <utility>
#include <vector>

#include "orrery_config.h"
#include "recording_schema.h"
#include "sample_tap.h"

namespace {

std::unique_ptr<Recorder> session;

// The domain and the topic and type names of the six monitoring topics, when the
// configuration loads (else the monitor reports it when it starts).
std::vector<std::pair<std::string, std::string>> monitor_configuration() {
    std::vector<std::pair<std::string, std::string>> rows;
    const orrery_config *config = orrery_config_init() ? ORRERY_CONFIG.load() : nullptr;
    if (config == nullptr) return rows;
    rows.emplace_back(META_DOMAIN_ID, std::to_string(config->domain_id));
    const std::pair<const char *, const orrery_topic_config *> topics[] = {
        {"participant_description", &config->participant_description},
        {"datawriter_description", &config->datawriter_description},
        {"datareader_description", &config->datareader_description},
        {"participant_statistics", &config->participant_statistics},
        {"datawriter_statistics", &config->datawriter_statistics},
        {"datareader_statistics", &config->datareader_statistics}};
    for (const auto &[name, topic] : topics) {
        rows.emplace_back(std::string("topic.") + name, topic->topic_name != nullptr ? topic->topic_name : "");
        rows.emplace_back(std::string("type.") + name, topic->type_name != nullptr ? topic->type_name : "");
    }
    return rows;
}

}  // namespace

bool recording_start(const std::string &path, std::string *error) {
    session = Recorder::create(path, monitor_configuration(), RecorderSettings{}, error);
    if (session == nullptr) return false;
    sample_tap_set(&Recorder::tap, session.get());
    return true;
}

const Recorder *recording_in_progress() { return session.get(); }

void recording_stop() {
    sample_tap_set(nullptr, nullptr);
    session.reset();
}
