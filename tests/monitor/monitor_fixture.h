// A running monitor on the in-process DDS transport, with a listener that records every
// callback, and helpers that inject the nine kinds of samples as the network would.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include <norvadds/dds.h>
#include <norvadds/testing.h>

#include "orrery_monitor.h"
#include "node_list_bytes.h"
#include "test_support.h"

namespace monitor_test {

// One callback: its slot name and the record it carried.
struct Callback {
    std::string slot;
    const void *record;
    bool operator==(const Callback &other) const { return slot == other.slot && record == other.record; }
};
std::ostream &operator<<(std::ostream &out, const Callback &callback);

// Records every callback of the monitor's listener, in order.
class CallbackLog {
public:
    static orrery_monitor_listener listener();
    static std::vector<Callback> take();  // the callbacks so far, and forget them
};

// A key with the given prefix byte (repeated over the 12-byte prefix) and entity id.
DDS_EntityKey_t make_key(uint8_t prefix, uint32_t entity_id = 0);
DDS_EntityKey_t writer_key(uint8_t prefix, uint8_t index);  // kind byte 0x02
DDS_EntityKey_t reader_key(uint8_t prefix, uint8_t index);  // kind byte 0x07
// A writer's or reader's key under a participant's: index in byte 14, kind in byte 15.
DDS_EntityKey_t endpoint_key(const DDS_EntityKey_t &participant, uint8_t index, uint8_t kind);

// Discovery samples. Each helper derives the instance handle or the leading key bytes the way
// the library delivers them (entity ids reversed where the monitor reverses them back).
// The policy's value becomes the text, cut to fit it; its size, the text's length.
void set_user_data(dds_UserDataQosPolicy *user_data, const char *text);
dds_PublicationBuiltinTopicData publication(const char *topic, const char *type);
dds_SubscriptionBuiltinTopicData subscription(const char *topic, const char *type);
void inject_participant(const DDS_EntityKey_t &key, const char *user_data);
void dispose_participant(const DDS_EntityKey_t &key);
void inject_writer(const DDS_EntityKey_t &key, const dds_PublicationBuiltinTopicData &sample);
void inject_reader(const DDS_EntityKey_t &key, const dds_SubscriptionBuiltinTopicData &sample);
void dispose_writer(const DDS_EntityKey_t &key);
void dispose_reader(const DDS_EntityKey_t &key);

// A ROS 2 node list ("ros_discovery_info") of the participant, serialized as ROS 2 does, with
// Gids of gid_size bytes (16 or 24); the participant's Gid is its key.
void inject_node_list(const DDS_EntityKey_t &participant, const std::vector<RosNode> &nodes, size_t gid_size = 16);
void inject_node_list_bytes(const DDS_EntityKey_t &participant, const std::vector<uint8_t> &bytes);

// Descriptions and statistics; the key is put into the sample's leading bytes.
void inject_participant_description(const DDS_EntityKey_t &key, uint32_t name_suffix,
                                    const char *user_data);
void inject_writer_description(const DDS_EntityKey_t &key, DDSMonitoring_DataWriterDescription desc);
void inject_reader_description(const DDS_EntityKey_t &key, DDSMonitoring_DataReaderDescription desc);
void inject_participant_statistics(const DDS_EntityKey_t &key,
                                   DDSMonitoring_SimpleDomainParticipantEntityStatistics stat);
// Two clashes: a best-effort writer and a reliable reader (incompatible QoS); a writer and a
// reader known from their descriptions alone whose type hashes differ (inconsistent topic).
void inject_reliability_clash(const DDS_EntityKey_t &writer, const DDS_EntityKey_t &reader, const char *topic,
                              const char *type);
void inject_type_clash(const DDS_EntityKey_t &writer, const DDS_EntityKey_t &reader, const char *topic,
                       const char *type);
void inject_writer_statistics(const DDS_EntityKey_t &key, DDSMonitoring_SimpleDataWriterEntityStatistics stat);
void inject_reader_statistics(const DDS_EntityKey_t &key, DDSMonitoring_SimpleDataReaderEntityStatistics stat);

// Configuration, logger (at the given level) and the monitor, torn down in the start-up order.
class MonitorTest : public ::testing::Test {
protected:
    void SetUp() override { start("info"); }
    void TearDown() override;
    // The monitor calls listener, or the CallbackLog's when it is null.
    void start(const std::string &log_level, bool monitoring = true, const orrery_monitor_listener *listener = nullptr);
    // Waits until every injected sample has been handled.
    void flush() { norvadds_testing_flush(); }

    orrery_monitor *monitor() const { return orrery_monitor_get_instance(); }
    DomainParticipantInfo *participant(const DDS_EntityKey_t &key);
    DataWriterInfo *writer(const DDS_EntityKey_t &key);
    DataReaderInfo *reader(const DDS_EntityKey_t &key);

    test_support::TempDir dir;
};

}  // namespace monitor_test
