/*
 * Writes a participants recording with the real Recorder, then sets the recorded times with SQL:
 * the events are added in order, the recorder is destroyed so the file is closed, and each row's
 * at_ns is updated by its seq. edit_recording opens the file with SQLite for a single statement.
 */
#include "participants_recording.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <norvadds/dds.h>
#include <norvadds/dds_builtin.h>

#include "recorder.h"

namespace recording_test {

void write_participants_recording(const std::string &path, const std::vector<ParticipantEvent> &events) {
    std::string error;
    {
        auto recorder = Recorder::create(path, {{"domain_id", "7"}}, RecorderSettings{}, &error);
        ASSERT_NE(recorder, nullptr) << error;
        for (const ParticipantEvent &event : events) {
            dds_ParticipantBuiltinTopicData participant{};
            const unsigned char key[16] = {127, 0, 0, 1, event.id};
            // A participant that leaves is added with null data.
            recorder->add(dds_BUILTIN_PARTICIPANT_READER, event.alive ? &participant : nullptr, key);
        }
    }
    // Rows are matched by seq, counted from 1 in the order they were added.
    for (size_t i = 0; i < events.size(); ++i)
        edit_recording(path, "UPDATE samples SET at_ns = " + std::to_string(events[i].at_ns) +
                                 " WHERE seq = " + std::to_string(i + 1));
}

void edit_recording(const std::string &path, const std::string &sql) {
    sqlite3 *db = nullptr;
    // The test fails here when the file cannot be opened; the statement's error text is shown if
    // it fails.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

}  // namespace recording_test
