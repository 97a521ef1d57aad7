/*
 * Keeps one recorder for the run in file-level state. recording_start creates it with the
 * monitor's configuration as metadata rows and routes the sample tap to it. recording_stop clears
 * the tap and closes it. recording_discard_if_empty also removes the file when no sample reached
 * the tap. The path and the sample flag outlive the recorder, so the discard can still check them
 * after the stop.
 */
#include "recording_session.h"

#include <unistd.h>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "orrery_config.h"
#include "recording_schema.h"
#include "sample_tap.h"

namespace {

std::unique_ptr<Recorder> session;
std::string session_path;
// Never cleared once set, so a run that tapped any sample keeps its file.
std::atomic<bool> sample_taken{false};

// The recorder's tap, noting that the recording holds a sample.
void record_sample(void *recorder, const char *reader_name, const void *data, const unsigned char key[16]) {
    sample_taken.store(true, std::memory_order_relaxed);
    Recorder::tap(recorder, reader_name, data, key);
}

// The domain and the topic and type names of the six monitoring topics, when the
// configuration loads (else the monitor reports it when it starts).
std::vector<std::pair<std::string, std::string>> monitor_configuration() {
    std::vector<std::pair<std::string, std::string>> rows;
    // An empty list when the configuration cannot load; the recording then holds no such rows.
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
    session_path = path;
    sample_tap_set(&record_sample, session.get());
    return true;
}

const Recorder *recording_in_progress() { return session.get(); }

void recording_stop() {
    // The tap is cleared before the recorder is destroyed, so no sample is handed to a freed
    // recorder.
    sample_tap_set(nullptr, nullptr);
    session.reset();
}

void recording_discard_if_empty() {
    recording_stop();
    if (!session_path.empty() && !sample_taken.load()) unlink(session_path.c_str());
    session_path.clear();
}
