// ROS 2's node lists from real Cyclone DDS writers on loopback, through the DDS library on the
// cyclone transport: a writer of 24-byte Gids that was there before the library's participant
// (its list comes as transient-local history) and one of 16-byte Gids that comes after, both
// under ROS 2's one type name. Each list arrives as its serialized bytes, which decode to what
// was written, under the key the library's discovery gives the writing participant; and the
// monitor on top files the nodes under their participants.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>

#include <norvadds/dds.h>

#include "cyclone_fixture.h"
#include "node_list_bytes.h"
#include "orrery_monitor.h"
#include "ros_discovery_info.h"

namespace e2e {

namespace {

// What a ros_discovery_writer printed: its participant's and its writer's GUIDs.
struct WriterGuids {
    DDS_EntityKey_t participant{}, writer{};
    bool complete = false;
};

WriterGuids read_writer(const std::string &path) {
    WriterGuids guids;
    std::ifstream file(path);
    int lines = 0;
    for (std::string what, hex; file >> what >> hex; ++lines)
        (what == "participant" ? guids.participant : guids.writer) = parse_guid(hex);
    guids.complete = lines == 2;
    return guids;
}

// The key the library's discovery gives the writer's participant.
std::string key_of(const WriterGuids &guids) {
    return entity_key_text(monitor_key(ProbeEntity{"participant", guids.participant, true, {}}));
}

std::string key_text(const unsigned char *key) {
    DDS_EntityKey_t entity_key;
    std::memcpy(entity_key.value, key, 16);
    return entity_key_text(entity_key);
}

}  // namespace

class RosDiscoveryTest : public CycloneMonitorTest {
protected:
    WriterGuids spawn_writer(const std::string &name, const char *gid_size, const std::string &node,
                             const std::string &copies = "1") {
        spawn(name, {ROS_DISCOVERY_WRITER_EXE, std::to_string(domain_id), gid_size, "/robot", node, copies});
        WriterGuids guids;
        EXPECT_TRUE(wait_until([&] { return (guids = read_writer(dir.path() + "/" + name + ".out")).complete; }))
            << name << " did not write its node list";
        return guids;
    }

    // Takes what the named reader holds: each sample's key as text, and its bytes (the node
    // list's reader) or nothing (the participants' reader).
    void take(const char *reader_name, std::map<std::string, std::vector<unsigned char>> *by_key) {
        dds_Subscriber *subscriber = dds_DomainParticipant_get_builtin_subscriber(library_participant);
        const dds_DataReader *reader = dds_Subscriber_get_contained_datareader_by_name(subscriber, reader_name);
        ASSERT_NE(reader, nullptr);
        dds_DataSeq *data = dds_DataSeq_create(16);
        dds_SampleInfoSeq *infos = dds_SampleInfoSeq_create(16);
        while (dds_DataReader_take(reader, data, infos, 16, dds_ANY_SAMPLE_STATE, dds_ANY_VIEW_STATE,
                                   dds_ANY_INSTANCE_STATE) == dds_RETCODE_OK) {
            for (uint32_t i = 0; i < dds_DataSeq_length(data); ++i) {
                const dds_SampleInfo &info = *dds_SampleInfoSeq_get(infos, i);
                if (!info.valid_data) continue;
                std::vector<unsigned char> &bytes = (*by_key)[key_text(info.instance_handle)];
                if (std::string(reader_name) != dds_ROS_DISCOVERY_INFO_READER) continue;
                const auto *sample = static_cast<const dds_SerializedSample *>(dds_DataSeq_get(data, i));
                bytes.assign(sample->data, sample->data + sample->length);
            }
            dds_DataReader_return_loan(reader, data, infos);
        }
        dds_DataSeq_delete(data);
        dds_SampleInfoSeq_delete(infos);
    }

    // What one writer wrote: its GUIDs, its Gid size, its node's name.
    struct WrittenList {
        WriterGuids guids;
        size_t gid_size;
        std::string node;
    };
    // A writer of 24-byte Gids (node "listener") before start runs, one of 16-byte Gids
    // ("talker") after, both in namespace "/robot".
    std::vector<WrittenList> write_lists_around(const std::function<void()> &start) {
        WrittenList humble{spawn_writer("humble", "24", "listener"), 24, "listener"};
        start();
        WrittenList iron{spawn_writer("iron", "16", "talker"), 16, "talker"};
        return {humble, iron};
    }
};

TEST_F(RosDiscoveryTest, NodeListsOfBothGidLayoutsArriveUnderTheirWritersParticipantKeys) {
    const std::vector<WrittenList> writers = write_lists_around([this] { create_library_participant(); });
    std::map<std::string, std::vector<unsigned char>> lists, participants;
    ASSERT_TRUE(wait_until([&] {
        take(dds_ROS_DISCOVERY_INFO_READER, &lists);
        take(dds_BUILTIN_PARTICIPANT_READER, &participants);
        for (const WrittenList &writer : writers)
            if (!lists.count(key_of(writer.guids)) || !participants.count(key_of(writer.guids))) return false;
        return true;
    })) << lists.size() << " node lists and " << participants.size() << " participants arrived";

    for (const WrittenList &writer : writers) {
        SCOPED_TRACE(writer.node);
        const std::vector<unsigned char> &bytes = lists.at(key_of(writer.guids));
        ParticipantEntitiesInfo info;
        std::string error;
        ASSERT_TRUE(decode_participant_entities_info(bytes.data(), bytes.size(), &info, &error)) << error;
        EXPECT_EQ(info.gid_size, writer.gid_size);
        EXPECT_EQ(info.participant, gid_of(writer.guids.participant));
        ASSERT_EQ(info.nodes.size(), 1u);
        EXPECT_EQ(info.nodes[0].name_space, "/robot");
        EXPECT_EQ(info.nodes[0].name, writer.node);
        EXPECT_TRUE(info.nodes[0].readers.empty());
        EXPECT_EQ(info.nodes[0].writers, std::vector<RosGid>{gid_of(writer.guids.writer)});
    }
    EXPECT_EQ(lists.size(), 2u) << "a node list under a key that is no writer's participant";
}


// A node list longer than the library delivers is dropped with a line in the log; the lists that
// follow still arrive.
TEST_F(RosDiscoveryTest, AListLongerThanTheLibraryDeliversIsDroppedAndLogged) {
    create_library_participant();
    std::map<std::string, std::vector<unsigned char>> lists;
    std::string small_key;
    const std::string log = test_support::capture_stdout([&] {
        spawn_writer("big", "16", "crowd", "30000");  // about 1.3 MB
        small_key = key_of(spawn_writer("small", "16", "talker"));
        EXPECT_TRUE(wait_until([&] {
            take(dds_ROS_DISCOVERY_INFO_READER, &lists);
            return lists.count(small_key) > 0;
        })) << "the short list did not arrive";
        // What the log has written so far, read back from the capture (standard output now).
        EXPECT_TRUE(wait_until([] {
            fflush(stdout);
            return test_support::read_file("/proc/self/fd/1").find("longer than") != std::string::npos;
        })) << "the long list's drop was not logged";
        take(dds_ROS_DISCOVERY_INFO_READER, &lists);
    });
    EXPECT_EQ(lists.size(), 1u) << "the long list was delivered";
    EXPECT_NE(log.find("a ros_discovery_info sample of "), std::string::npos) << log;
    EXPECT_NE(log.find("longer than 1048576 bytes"), std::string::npos) << log;
}

// The whole way to the monitor: each participant's record holds its node, whose writer is the
// writer's record key, for the list written before the monitor started and the one after.
TEST_F(RosDiscoveryTest, TheMonitorFilesEachNodeUnderItsParticipantWithItsWriter) {
    const std::vector<WrittenList> writers = write_lists_around([this] { start_monitor(); });
    auto nodes_of = [](const WriterGuids &guids) {
        orrery_monitor *monitor = orrery_monitor_get_instance();
        std::lock_guard<std::mutex> lock(monitor->lock);
        const DomainParticipantInfo *participant =
            monitor->participants.find(monitor_key(ProbeEntity{"participant", guids.participant, true, {}}));
        return participant == nullptr ? RosNodes{} : participant->ros_nodes;
    };
    EXPECT_TRUE(wait_until([&] {
        return std::all_of(writers.begin(), writers.end(),
                           [&](const WrittenList &writer) { return !nodes_of(writer.guids).empty(); });
    }));
    for (const WrittenList &writer : writers) {
        SCOPED_TRACE(writer.node);
        const RosNodes nodes = nodes_of(writer.guids);
        ASSERT_EQ(nodes.size(), 1u);
        EXPECT_EQ(nodes[0].name, "/robot/" + writer.node);
        ASSERT_EQ(nodes[0].writers.size(), 1u);
        EXPECT_EQ(entity_key_text(nodes[0].writers[0]),
                  entity_key_text(monitor_key(ProbeEntity{"writer", writer.guids.writer, true, {}})));
    }
}

}  // namespace e2e
