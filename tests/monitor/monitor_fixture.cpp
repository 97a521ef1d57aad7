/*
 * Test harness that drives the monitor by injecting samples into named builtin readers of an
 * in-process DDS, then inspects the resulting records. Helpers build entity keys and builtin-topic
 * samples. Writer and reader samples are injected under keys with the entity id reversed, as the
 * library delivers them. Description and statistics samples for writers and readers carry the
 * reversed key in their own key field, while participants use the key as given. MonitorTest::start
 * writes a config, initializes config, logger and monitor in that order, and routes listener
 * callbacks into a mutex-guarded log that tests drain with CallbackLog::take.
 */
#include "monitor_fixture.h"

#include <cstdio>
#include <cstring>
#include <ostream>

#include "../app/monitor_yaml.h"
#include "orrery_config.h"
#include "orrery_logger.h"

namespace monitor_test {

namespace {

// Shared between the monitor's callback threads and the test thread, so every access takes
// callback_mutex.
std::mutex callback_mutex;
std::vector<Callback> callbacks;

// Records only the slot name and the record pointer, for any of the three record types.
template <typename Record>
void record_callback(const char *slot, Record *record) {
    std::lock_guard<std::mutex> lock(callback_mutex);
    callbacks.push_back({slot, record});
}

// The 16 bytes as the library delivers them: entity id reversed.
DDS_EntityKey_t on_the_wire(const DDS_EntityKey_t &key) {
    DDS_EntityKey_t wire = key;
    reverse_entity_id(&wire);
    return wire;
}

// A failed ASSERT returns only from this helper, not from the calling test. A null sample is how
// the dispose helpers remove an instance.
void inject(const char *reader, const void *sample, const DDS_EntityKey_t &instance) {
    ASSERT_EQ(norvadds_testing_inject(reader, sample, instance.value), dds_RETCODE_OK) << reader;
}

}  // namespace

// Prints a callback as, for example, "datareader_info(0x...)" in gtest failure output.
std::ostream &operator<<(std::ostream &out, const Callback &callback) {
    return out << callback.slot << "(" << callback.record << ")";
}

orrery_monitor_listener CallbackLog::listener() {
    orrery_monitor_listener listener{};  // no removed slots: the sweep deletes records at once
    // The lambdas capture nothing, so they convert to the plain function pointers the listener
    // struct holds.
    listener.on_participant_info_changed = [](DomainParticipantInfo *r) { record_callback("participant_info", r); };
    listener.on_datawriter_info_changed = [](DataWriterInfo *r) { record_callback("datawriter_info", r); };
    listener.on_datareader_info_changed = [](DataReaderInfo *r) { record_callback("datareader_info", r); };
    listener.on_participant_desc_changed = [](DomainParticipantInfo *r) { record_callback("participant_desc", r); };
    listener.on_datawriter_desc_changed = [](DataWriterInfo *r) { record_callback("datawriter_desc", r); };
    listener.on_datareader_desc_changed = [](DataReaderInfo *r) { record_callback("datareader_desc", r); };
    listener.on_participant_stat_changed = [](DomainParticipantInfo *r) { record_callback("participant_stat", r); };
    listener.on_datawriter_stat_changed = [](DataWriterInfo *r) { record_callback("datawriter_stat", r); };
    listener.on_datareader_stat_changed = [](DataReaderInfo *r) { record_callback("datareader_stat", r); };
    return listener;
}

// Swapping under the lock hands back everything logged so far and leaves the log empty in one
// step.
std::vector<Callback> CallbackLog::take() {
    std::lock_guard<std::mutex> lock(callback_mutex);
    std::vector<Callback> taken;
    taken.swap(callbacks);
    return taken;
}

// Fills the 12 prefix bytes with the same byte and stores the entity id big-endian in bytes 12 to
// 15. For example, writer_key(1, 1) gives id 0x00000102, so the key ends 00 00 01 02.
DDS_EntityKey_t make_key(uint8_t prefix, uint32_t entity_id) {
    DDS_EntityKey_t key;
    memset(key.value, prefix, 12);
    for (int i = 0; i < 4; ++i) key.value[12 + i] = static_cast<uint8_t>(entity_id >> (24 - 8 * i));
    return key;
}

// The index lands in byte 14 and the low byte tells writers from readers, so keys with the same
// prefix and index still differ by kind.
DDS_EntityKey_t writer_key(uint8_t prefix, uint8_t index) { return make_key(prefix, (uint32_t(index) << 8) | 0x02); }
DDS_EntityKey_t reader_key(uint8_t prefix, uint8_t index) { return make_key(prefix, (uint32_t(index) << 8) | 0x07); }

// Keeps the participant's first 14 bytes and overwrites only the index and kind bytes.
DDS_EntityKey_t endpoint_key(const DDS_EntityKey_t &participant, uint8_t index, uint8_t kind) {
    DDS_EntityKey_t key = participant;
    key.value[14] = index;
    key.value[15] = kind;
    return key;
}

// Copies at most the value array's capacity, without a terminator; the size counts only the copied
// characters.
void set_user_data(dds_UserDataQosPolicy *user_data, const char *text) {
    size_t length = strnlen(text, sizeof user_data->value);
    memcpy(user_data->value, text, length);
    user_data->size = static_cast<uint32_t>(length);
}

// snprintf truncates names to their fields and always terminates them. The publication defaults to
// reliable and the subscription to best effort, so the default pair passes the reliability rule.
dds_PublicationBuiltinTopicData publication(const char *topic, const char *type) {
    dds_PublicationBuiltinTopicData sample{};
    snprintf(sample.topic_name, sizeof sample.topic_name, "%s", topic);
    snprintf(sample.type_name, sizeof sample.type_name, "%s", type);
    sample.reliability.kind = dds_RELIABLE_RELIABILITY_QOS;
    return sample;
}

dds_SubscriptionBuiltinTopicData subscription(const char *topic, const char *type) {
    dds_SubscriptionBuiltinTopicData sample{};
    snprintf(sample.topic_name, sizeof sample.topic_name, "%s", topic);
    snprintf(sample.type_name, sizeof sample.type_name, "%s", type);
    sample.reliability.kind = dds_BEST_EFFORT_RELIABILITY_QOS;
    return sample;
}

// Participant keys are injected as given, not reversed.
void inject_participant(const DDS_EntityKey_t &key, const char *user_data) {
    dds_ParticipantBuiltinTopicData sample{};
    set_user_data(&sample.user_data, user_data);
    inject(dds_BUILTIN_PARTICIPANT_READER, &sample, key);
}

void dispose_participant(const DDS_EntityKey_t &key) { inject(dds_BUILTIN_PARTICIPANT_READER, nullptr, key); }

void inject_writer(const DDS_EntityKey_t &key, const dds_PublicationBuiltinTopicData &sample) {
    inject(dds_BUILTIN_PUBLICATIONS_READER, &sample, on_the_wire(key));
}

void inject_reader(const DDS_EntityKey_t &key, const dds_SubscriptionBuiltinTopicData &sample) {
    inject(dds_BUILTIN_SUBSCRIPTIONS_READER, &sample, on_the_wire(key));
}

void dispose_writer(const DDS_EntityKey_t &key) { inject(dds_BUILTIN_PUBLICATIONS_READER, nullptr, on_the_wire(key)); }
void dispose_reader(const DDS_EntityKey_t &key) { inject(dds_BUILTIN_SUBSCRIPTIONS_READER, nullptr, on_the_wire(key)); }

// The serialized sample takes a non-const pointer, so a local copy supplies it for the duration of
// the injection.
void inject_node_list_bytes(const DDS_EntityKey_t &participant, const std::vector<uint8_t> &bytes) {
    std::vector<uint8_t> copy = bytes;
    dds_SerializedSample sample{static_cast<uint32_t>(copy.size()), copy.data()};
    inject(dds_ROS_DISCOVERY_INFO_READER, &sample, participant);
}

void inject_node_list(const DDS_EntityKey_t &participant, const std::vector<RosNode> &nodes, size_t gid_size) {
    inject_node_list_bytes(participant, node_list_bytes(participant, nodes, gid_size));
}

// The description carries the reversed key while the instance uses the key as given; entity
// creation is marked as auto-enabled.
void inject_participant_description(const DDS_EntityKey_t &key, uint32_t name_suffix, const char *user_data) {
    DDSMonitoring_DomainParticipantDescription desc{};
    memcpy(desc.key.value, on_the_wire(key).value, 16);
    desc.name_suffix = name_suffix;
    set_user_data(&desc.qos.user_data, user_data);
    desc.qos.entity_factory.autoenable_created_entities = 1;
    inject(dds_PARTICIPANT_DESCRIPTION_READER, &desc, key);
}

void inject_writer_description(const DDS_EntityKey_t &key, DDSMonitoring_DataWriterDescription desc) {
    memcpy(desc.key.value, on_the_wire(key).value, 16);
    inject(dds_DATAWRITER_DESCRIPTION_READER, &desc, key);
}

void inject_reader_description(const DDS_EntityKey_t &key, DDSMonitoring_DataReaderDescription desc) {
    memcpy(desc.key.value, on_the_wire(key).value, 16);
    inject(dds_DATAREADER_DESCRIPTION_READER, &desc, key);
}

// A best-effort writer against a reliable reader fails the reliability rule. Nothing is flushed
// here.
void inject_reliability_clash(const DDS_EntityKey_t &writer, const DDS_EntityKey_t &reader, const char *topic,
                              const char *type) {
    dds_PublicationBuiltinTopicData offer = publication(topic, type);
    offer.reliability.kind = dds_BEST_EFFORT_RELIABILITY_QOS;
    dds_SubscriptionBuiltinTopicData request = subscription(topic, type);
    request.reliability.kind = dds_RELIABLE_RELIABILITY_QOS;
    inject_writer(writer, offer);
    inject_reader(reader, request);
}

// The descriptions point into local strings that live only until this function returns. The hashes
// differ in their first byte, so a check on the same type name reports a clash.
void inject_type_clash(const DDS_EntityKey_t &writer, const DDS_EntityKey_t &reader, const char *topic,
                       const char *type) {
    std::string topic_name = topic, type_name = type;
    DDSMonitoring_DataWriterDescription typed_writer{};
    typed_writer.topic_name = topic_name.data();
    typed_writer.type_name = type_name.data();
    typed_writer.typehash[0] = 0x11;
    DDSMonitoring_DataReaderDescription typed_reader{};
    typed_reader.topic_name = topic_name.data();
    typed_reader.type_name = type_name.data();
    typed_reader.typehash[0] = 0x22;
    inject_writer_description(writer, typed_writer);
    inject_reader_description(reader, typed_reader);
}

// Unlike writer and reader statistics, the participant's statistics key is copied unreversed.
void inject_participant_statistics(const DDS_EntityKey_t &key,
                                   DDSMonitoring_SimpleDomainParticipantEntityStatistics stat) {
    memcpy(stat.key.value, key.value, 16);
    inject(dds_PARTICIPANT_STATISTICS_READER, &stat, key);
}

void inject_writer_statistics(const DDS_EntityKey_t &key, DDSMonitoring_SimpleDataWriterEntityStatistics stat) {
    memcpy(stat.key.value, on_the_wire(key).value, 16);
    inject(dds_DATAWRITER_STATISTICS_READER, &stat, key);
}

void inject_reader_statistics(const DDS_EntityKey_t &key, DDSMonitoring_SimpleDataReaderEntityStatistics stat) {
    memcpy(stat.key.value, on_the_wire(key).value, 16);
    inject(dds_DATAREADER_STATISTICS_READER, &stat, key);
}

void MonitorTest::start(const std::string &log_level, bool monitoring, const orrery_monitor_listener *listener) {
    // The config file is written into the test directory and located through MONITOR_CONFIG, which
    // must be set before the config is initialized.
    setenv("MONITOR_CONFIG", dir.write("monitor.yaml", monitor_yaml::valid(log_level)).c_str(), 1);
    test_support::use_inprocess_dds(dir, monitoring);
    // Config and logger must be initialized before the monitor starts. Clearing the log first
    // keeps only callbacks raised by the monitor itself.
    ASSERT_TRUE(orrery_config_init());
    ASSERT_TRUE(orrery_logger_init());
    CallbackLog::take();
    orrery_monitor_listener logged = CallbackLog::listener();
    // With no listener given, callbacks go to the log.
    orrery_monitor_init(listener != nullptr ? listener : &logged);
}

// The monitor shuts down first, before the config, logger and DDS factory it was started on.
void MonitorTest::TearDown() {
    orrery_monitor_shutdown();
    orrery_config_shutdown();
    orrery_logger_shutdown();
    dds_DomainParticipantFactory_shutdown();
}

DomainParticipantInfo *MonitorTest::participant(const DDS_EntityKey_t &key) {
    // The monitor lock is held only for the lookup; the returned pointer is used after it is
    // released.
    std::lock_guard<std::mutex> lock(monitor()->lock);
    return monitor()->participants.find(key);
}

DataWriterInfo *MonitorTest::writer(const DDS_EntityKey_t &key) {
    std::lock_guard<std::mutex> lock(monitor()->lock);
    return monitor()->writers.find(key);
}

DataReaderInfo *MonitorTest::reader(const DDS_EntityKey_t &key) {
    std::lock_guard<std::mutex> lock(monitor()->lock);
    return monitor()->readers.find(key);
}

}  // namespace monitor_test
