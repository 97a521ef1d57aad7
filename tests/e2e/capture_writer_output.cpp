/*
 * Turns capture_writer's output file into a WriterOutput by line prefix; monitor_key passes the
 * printed GUID to e2e::monitor_key as kind writer, so its bytes 12-15 are kept.
 */
#include "capture_writer_output.h"

#include <fstream>

#include "cyclone_fixture.h"

namespace e2e {

DDS_EntityKey_t WriterOutput::monitor_key() const {
    return e2e::monitor_key(ProbeEntity{"writer", parse_guid(guid), true, {}});
}

WriterOutput read_writer_output(const std::string &path) {
    WriterOutput output;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("{", 0) == 0) {
            // Parsing without exceptions drops a malformed line instead of throwing.
            nlohmann::json sample = nlohmann::json::parse(line, nullptr, false);
            if (!sample.is_discarded()) output.samples.push_back(std::move(sample));
        } else if (line.rfind("matched ", 0) == 0) {
            output.matched.push_back(std::stoi(line.substr(8)));
        } else if (line.rfind("writer ", 0) == 0 && line.size() == 7 + 32) {
            output.guid = line.substr(7);
        }
    }
    return output;
}

}  // namespace e2e
