// A small recording written by the real recorder: participants joining and leaving at given
// recorded times (the rows' arrival times are set once the recorder has closed the file).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace recording_test {

struct ParticipantEvent {
    int64_t at_ns;
    unsigned char id;  // key byte 4, after the loopback host address
    bool alive;        // false: a sample without data (it leaves)
};

// Writes the recording to path (which must not exist); fails the test when it cannot.
void write_participants_recording(const std::string &path, const std::vector<ParticipantEvent> &events);

// Runs sql on the file, as a damaged or edited recording is made.
void edit_recording(const std::string &path, const std::string &sql);

}  // namespace recording_test
