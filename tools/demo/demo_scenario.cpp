/*
 * Reads a scenario document into a DemoScenario by path lookups such as
 * "/participants/0/writers/1/topic". read_scenario walks the indexed lists of participants, ROS 2
 * releases and programs, each up to its first undefined index. For each participant,
 * read_endpoints fills the writers and readers using read_type, read_partitions and
 * read_representation. Every reader shares one error string through Reader, and the first error
 * recorded is kept. read_scenario prefixes it with the file path, and load_demo_scenario prints
 * it.
 */
#include "demo_scenario.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include <norvadds/config_doc.h>

namespace {

// Pairs the document with the shared error text. text() returns the value or the fallback, and
// only a call without a fallback records an error for a missing or non-text path.
struct Reader {
    const config_doc *doc;
    std::string *error;

    std::string text(const std::string &path, const char *fallback = nullptr) const {
        const char *value = config_doc_get(doc, path.c_str());
        if (value != nullptr) return value;
        if (fallback == nullptr) *error = "missing or not a text: " + path;
        return fallback != nullptr ? fallback : "";
    }
    bool defined(const std::string &path) const { return config_doc_type(doc, path.c_str()) != CONFIG_DOC_UNDEFINED; }
};

bool read_type(const Reader &reader, const std::string &path, DemoType *type) {
    std::string name = reader.text(path + "/type");
    const std::pair<const char *, DemoType> names[] = {
        {"Text", DemoType::text}, {"Telemetry", DemoType::telemetry}, {"Status", DemoType::status}, {"Log", DemoType::log}};
    for (const auto &[text, value] : names)
        if (name == text) {
            *type = value;
            return true;
        }
    // Only the first error survives: a missing type has already recorded its own, and its empty
    // name then matches none of the names.
    if (reader.error->empty()) *reader.error = "unknown type '" + name + "' at " + path + "/type";
    return false;
}

// A partition as one text, or a list of them.
std::vector<std::string> read_partitions(const Reader &reader, const std::string &path) {
    // A text at the path itself is one partition; otherwise items "/0", "/1", … are read up to the
    // first missing index, and a missing key gives an empty list.
    if (config_doc_get(reader.doc, path.c_str()) != nullptr) return {reader.text(path)};
    std::vector<std::string> partitions;
    for (int i = 0; reader.defined(path + "/" + std::to_string(i)); ++i)
        partitions.push_back(reader.text(path + "/" + std::to_string(i)));
    return partitions;
}

bool read_representation(const Reader &reader, const std::string &path, DemoRepresentation *representation) {
    // A missing representation means "any"; any text other than the three names fails.
    std::string name = reader.text(path, "any");
    const std::pair<const char *, DemoRepresentation> names[] = {
        {"any", DemoRepresentation::any}, {"xcdr1", DemoRepresentation::xcdr1}, {"xcdr2", DemoRepresentation::xcdr2}};
    for (const auto &[text, value] : names)
        if (name == text) {
            *representation = value;
            return true;
        }
    if (reader.error->empty()) *reader.error = "unknown representation '" + name + "' at " + path;
    return false;
}

bool read_endpoints(const Reader &reader, const std::string &path, bool writers, std::vector<DemoEndpoint> *out) {
    for (int i = 0; reader.defined(path + "/" + std::to_string(i)); ++i) {
        std::string at = path + "/" + std::to_string(i);
        DemoEndpoint endpoint;
        endpoint.topic = reader.text(at + "/topic");
        if (!reader.error->empty() || !read_type(reader, at, &endpoint.type)) return false;
        // Only "best_effort" and "transient_local" change these; any other text keeps reliable and
        // volatile.
        endpoint.reliable = reader.text(at + "/reliability", "reliable") != "best_effort";
        endpoint.transient_local = reader.text(at + "/durability", "volatile") == "transient_local";
        endpoint.partitions = read_partitions(reader, at + "/partition");
        if (!read_representation(reader, at + "/representation", &endpoint.representation)) return false;
        if (writers) {
            // strtod gives 0 for text that is no number, so "fast", "0" and "-2" all become 1 Hz;
            // readers keep the rate DemoEndpoint sets.
            endpoint.rate_hz = strtod(reader.text(at + "/rate_hz", "1").c_str(), nullptr);
            if (endpoint.rate_hz <= 0) endpoint.rate_hz = 1;
        }
        out->push_back(endpoint);
    }
    return true;
}

bool read_scenario(const char *path, DemoScenario *scenario, std::string *error) {
    // The deleter destroys the document on every return path.
    std::unique_ptr<config_doc, void (*)(config_doc *)> doc(config_doc_create(path), config_doc_destroy);
    if (!doc) {
        *error = std::string("cannot read ") + path;
        return false;
    }
    error->clear();
    Reader reader{doc.get(), error};
    config_doc_get_int32(doc.get(), "/domain_id", &scenario->domain_id);
    for (int i = 0; reader.defined("/participants/" + std::to_string(i)); ++i) {
        std::string at = "/participants/" + std::to_string(i);
        DemoParticipantConfig participant;
        participant.name = reader.text(at + "/name");
        participant.name_space = reader.text(at + "/namespace", "");
        participant.extended_types = reader.text(at + "/types", "basic") == "extended";
        config_doc_get_int32(doc.get(), (at + "/leave_every_sec").c_str(), &participant.leave_every_sec);
        participant.agent = reader.text(at + "/agent", "true") != "false";
        // A missing name has already set the error, so it is caught here before the endpoints are
        // read.
        if (!error->empty() || !read_endpoints(reader, at + "/writers", true, &participant.writers) ||
            !read_endpoints(reader, at + "/readers", false, &participant.readers)) {
            *error = std::string(path) + ": " + *error;
            return false;
        }
        scenario->participants.push_back(participant);
    }
    for (int i = 0; reader.defined("/ros2_participants/" + std::to_string(i)); ++i) {
        std::string at = "/ros2_participants/" + std::to_string(i);
        std::string release = reader.text(at);
        // An unknown release does not stop the loop; the error is prefixed and returned once the
        // programs have been read.
        if (release != "iron" && release != "humble" && error->empty())
            *error = "unknown ROS 2 release '" + release + "' at " + at + " (iron or humble)";
        scenario->ros2_participants.push_back(release);
    }
    for (int i = 0; reader.defined("/programs/" + std::to_string(i)); ++i)
        scenario->programs.push_back(reader.text("/programs/" + std::to_string(i)));
    if (!error->empty()) {
        *error = std::string(path) + ": " + *error;
        return false;
    }
    // A document listing only programs, or nothing at all, is refused.
    if (scenario->participants.empty() && scenario->ros2_participants.empty()) {
        *error = std::string(path) + ": no participants";
        return false;
    }
    return true;
}

}  // namespace

bool load_demo_scenario(const char *path, DemoScenario *scenario) {
    std::string error;
    if (read_scenario(path, scenario, &error)) return true;
    fprintf(stderr, "demo: %s\n", error.c_str());
    return false;
}
