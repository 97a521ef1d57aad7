// The monitor on the cyclone transport against real DDS processes on loopback: what a plain
// Cyclone DDS program sees of the domain, the monitor's registries hold; and the monitor itself
// shows up only as a passive participant.
#include <cstring>
#include <set>
#include <thread>

#include "cyclone_fixture.h"
#include "orrery_monitor.h"

namespace e2e {

namespace {

// Cyclone's reliability numbers (best effort 0, reliable 1) as the library's (1, 2).
int library_reliability(const std::string &cyclone_kind) { return std::stoi(cyclone_kind) + 1; }

}  // namespace

class DiscoveryTest : public CycloneMonitorTest {
protected:
    // The entities of the list that the monitor lacks or holds in the other state, as text.
    std::string not_held(const std::vector<ProbeEntity> &entities, bool alive) {
        orrery_monitor *monitor = orrery_monitor_get_instance();
        std::lock_guard<std::mutex> lock(monitor->lock);
        std::string missing;
        for (const ProbeEntity &entity : entities) {
            const DDS_EntityKey_t key = monitor_key(entity);
            const EntityInfo *record =
                entity.kind == "participant" ? static_cast<const EntityInfo *>(monitor->participants.find(key))
                : entity.kind == "writer"    ? static_cast<const EntityInfo *>(monitor->writers.find(key))
                                             : static_cast<const EntityInfo *>(monitor->readers.find(key));
            if (record != nullptr && record->is_alive() == alive) continue;
            char text[ENTITY_KEY_TEXT_LENGTH + 1];
            entity_key_tostr(&key, text);
            missing += " " + entity.kind + (record == nullptr ? " missing " : " in the wrong state ") + text;
        }
        return missing;
    }

    // The discovered fields of each entity, compared with what the probe saw.
    void expect_same_fields(const std::vector<ProbeEntity> &entities) {
        orrery_monitor *monitor = orrery_monitor_get_instance();
        std::lock_guard<std::mutex> lock(monitor->lock);
        for (const ProbeEntity &entity : entities) {
            const DDS_EntityKey_t key = monitor_key(entity);
            SCOPED_TRACE(entity.kind + " on " + (entity.fields.count("topic") ? entity.fields.at("topic") : ""));
            if (entity.kind == "participant") {
                EXPECT_STREQ(monitor->participants.find(key)->host_address, "127.0.0.1");
            } else if (entity.kind == "writer") {
                const DataWriterInfo *writer = monitor->writers.find(key);
                EXPECT_EQ(writer->topic_name, entity.fields.at("topic"));
                EXPECT_EQ(writer->type_name, entity.fields.at("type"));
                EXPECT_EQ(writer->qos.reliability.kind, library_reliability(entity.fields.at("reliability")));
                EXPECT_EQ(writer->qos.durability.kind, std::stoi(entity.fields.at("durability")));
            } else {
                const DataReaderInfo *reader = monitor->readers.find(key);
                EXPECT_EQ(reader->topic_name, entity.fields.at("topic"));
                EXPECT_EQ(reader->type_name, entity.fields.at("type"));
                EXPECT_EQ(reader->qos.reliability.kind, library_reliability(entity.fields.at("reliability")));
                EXPECT_EQ(reader->qos.durability.kind, std::stoi(entity.fields.at("durability")));
            }
        }
    }
};

// ddsperf runs before the monitor starts: nothing discovered at start-up is lost, every field
// matches, every participant sits under this host's loopback address, and killing ddsperf marks
// all of it not alive.
TEST_F(DiscoveryTest, DdsperfEntitiesAppearUnderTheHostAndGoWhenKilled) {
    std::vector<ProbeEntity> ddsperf;
    ASSERT_TRUE(start_ddsperf_seen_by_probe(&ddsperf)) << "the probe did not see both ddsperf processes";
    start_monitor();

    wait_until([&] { return not_held(ddsperf = entities_of(probe(), "ddsperf"), true).empty(); });
    ASSERT_EQ(not_held(ddsperf, true), "");
    expect_same_fields(ddsperf);

    processes.at("publisher")->kill();
    processes.at("subscriber")->kill();
    wait_until([&] { return not_held(ddsperf, false).empty(); });
    EXPECT_EQ(not_held(ddsperf, false), "") << "after ddsperf was killed";
}

// A separate Cyclone DDS program sees the monitor as "vodazada_monitor" with its user data, no
// writers, and readers only on the monitoring topics and on ROS 2's node lists, the latter
// reliable and transient-local (so that it gets every list already written).
TEST_F(DiscoveryTest, MonitorIsAPassiveNamedParticipant) {
    start_probe();
    start_monitor();
    std::vector<ProbeEntity> seen;
    auto named_monitor = [&]() -> const ProbeEntity * {
        for (const ProbeEntity &entity : seen)
            if (entity.kind == "participant" && entity.alive && entity.fields.at("name") == "vodazada_monitor")
                return &entity;
        return nullptr;
    };
    ASSERT_TRUE(wait_until([&] {
        seen = probe();
        return named_monitor() != nullptr;
    })) << "no participant named vodazada_monitor was discovered";
    EXPECT_EQ(named_monitor()->fields.at("user_data"), "name=monitor;namespace=/vodazada;");

    // Give the monitor's endpoints, if it made any, time to be announced.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    seen = probe();
    const DDS_EntityKey_t monitor_guid = named_monitor()->guid;
    int ros_readers = 0;
    for (const ProbeEntity &entity : seen) {
        if (!same_participant_prefix(&entity.guid, &monitor_guid) || !entity.alive) continue;
        EXPECT_NE(entity.kind, "writer") << "the monitor writes on " << entity.fields.at("topic");
        if (entity.kind != "reader") continue;
        const std::string &topic = entity.fields.at("topic");
        if (topic == "ros_discovery_info") {
            ++ros_readers;
            EXPECT_EQ(entity.fields.at("type"), "rmw_dds_common::msg::dds_::ParticipantEntitiesInfo_");
            EXPECT_EQ(entity.fields.at("reliability"), "1");  // Cyclone's reliable
            EXPECT_EQ(entity.fields.at("durability"), "1");   // Cyclone's transient local
        } else {
            EXPECT_EQ(topic.rfind("vodazada/monitoring", 0), 0u) << "the monitor reads " << topic;
        }
    }
    EXPECT_EQ(ros_readers, 1);
}

}  // namespace e2e
