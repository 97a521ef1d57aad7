// An application on Cyclone DDS for the end-to-end tests, run as a child process.
//   monitored_app <domain> agent: a writer and a reader of E2E::Chatter with the agent attached
//     (statistics every 200 ms, name suffix 4242); writes and reads a sample every 50 ms and
//     reports the counts to the agent.
//   monitored_app <domain> bad: writes malformed writer descriptions straight onto the
//     monitoring topic (over-long topic name with an unknown reliability kind; no type name).
//   monitored_app <domain> named: a participant that announces the entity name "e2e_named" and
//     no user data, with the agent attached; a BEST_EFFORT writer and a RELIABLE reader of
//     E2E::Chatter on two topics whose names differ only after byte 255 (long_topic_name).
//   monitored_app <domain> partitions: a writer of E2E::Chatter (keyed) in the partitions "a" and
//     "b*", and a reader of E2E::Note (keyless) in the default partition.
// Prints "participant|writer|reader <GUID in hex>" lines, then "ready", and runs until killed.
#include <dds/dds.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "e2e_chatter.h"
#include "long_topic_name.h"
#include "vodazada/agent.h"
#include "vodazada_monitoring.h"
#include "vodazada_monitoring_topics.h"

namespace {

const char *chatter_idl = "module E2E { @final struct Chatter { @key long id; string text; }; };";

void print_guid(const char *kind, dds_entity_t entity) {
    dds_guid_t guid;
    dds_get_guid(entity, &guid);
    printf("%s ", kind);
    for (unsigned char byte : guid.v) printf("%02x", byte);
    printf("\n");
}

// Prints the GUIDs and "ready", then stays until killed.
void report_and_stay(dds_entity_t participant, dds_entity_t writer, dds_entity_t reader) {
    print_guid("participant", participant);
    print_guid("writer", writer);
    print_guid("reader", reader);
    printf("ready\n");
    fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(600));
}

void run_agent(dds_entity_t participant) {
    dds_entity_t topic = dds_create_topic(participant, &E2E_Chatter_desc, "e2e/chatter", nullptr, nullptr);
    dds_qos_t *qos = dds_create_qos();
    dds_qset_reliability(qos, DDS_RELIABILITY_RELIABLE, DDS_MSECS(100));
    dds_qset_durability(qos, DDS_DURABILITY_TRANSIENT_LOCAL);
    dds_qset_history(qos, DDS_HISTORY_KEEP_LAST, 5);
    dds_entity_t writer = dds_create_writer(participant, topic, qos, nullptr);
    dds_entity_t reader = dds_create_reader(participant, topic, qos, nullptr);
    dds_delete_qos(qos);

    vodazada_agent_config config;
    vodazada_agent_config_init(&config);
    config.statistics_period_ms = 200;
    config.name_suffix = 4242;
    vodazada_agent *agent = vodazada_agent_attach(participant, &config);
    if (agent == nullptr) exit(1);
    vodazada_agent_set_type_idl(agent, writer, chatter_idl);
    print_guid("participant", participant);
    print_guid("writer", writer);
    print_guid("reader", reader);
    printf("ready\n");
    fflush(stdout);

    E2E_Chatter sample = {0, const_cast<char *>("hello")};
    for (int32_t id = 0;; ++id) {
        sample.id = id % 3;
        if (dds_write(writer, &sample) == DDS_RETCODE_OK)
            vodazada_agent_count_written(agent, writer, 1, sizeof sample);
        void *samples[8] = {};
        dds_sample_info_t infos[8];
        int32_t taken = dds_take(reader, samples, infos, 8, 8);
        if (taken > 0) {
            vodazada_agent_count_read(agent, reader, uint64_t(taken), uint64_t(taken) * sizeof sample);
            dds_return_loan(reader, samples, taken);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void run_named(dds_entity_t participant) {
    vodazada_agent_config config;
    vodazada_agent_config_init(&config);
    vodazada_agent *agent = vodazada_agent_attach(participant, &config);
    if (agent == nullptr) exit(1);
    const std::string writer_topic_name = long_topic_name('w'), reader_topic_name = long_topic_name('r');
    dds_entity_t writer_topic =
        dds_create_topic(participant, &E2E_Chatter_desc, writer_topic_name.c_str(), nullptr, nullptr);
    dds_entity_t reader_topic =
        dds_create_topic(participant, &E2E_Chatter_desc, reader_topic_name.c_str(), nullptr, nullptr);
    dds_qos_t *qos = dds_create_qos();
    dds_qset_reliability(qos, DDS_RELIABILITY_BEST_EFFORT, 0);
    dds_entity_t writer = dds_create_writer(participant, writer_topic, qos, nullptr);
    dds_qset_reliability(qos, DDS_RELIABILITY_RELIABLE, DDS_MSECS(100));
    dds_entity_t reader = dds_create_reader(participant, reader_topic, qos, nullptr);
    dds_delete_qos(qos);
    report_and_stay(participant, writer, reader);
}

void run_partitions(dds_entity_t participant) {
    dds_qos_t *qos = dds_create_qos();
    const char *partitions[] = {"a", "b*"};
    dds_qset_partition(qos, 2, partitions);
    dds_entity_t publisher = dds_create_publisher(participant, qos, nullptr);
    dds_delete_qos(qos);
    dds_entity_t chatter = dds_create_topic(participant, &E2E_Chatter_desc, "e2e/chatter", nullptr, nullptr);
    dds_entity_t note = dds_create_topic(participant, &E2E_Note_desc, "e2e/note", nullptr, nullptr);
    dds_entity_t writer = dds_create_writer(publisher, chatter, nullptr, nullptr);
    dds_entity_t reader = dds_create_reader(participant, note, nullptr, nullptr);
    report_and_stay(participant, writer, reader);
}

void run_bad(dds_entity_t participant) {
    dds_entity_t topic = dds_create_topic(participant, &VodazadaMonitoring_DataWriterDescription_desc,
                                          VODAZADA_DATAWRITER_DESCRIPTION_TOPIC, nullptr, nullptr);
    dds_qos_t *qos = dds_create_qos();
    dds_qset_reliability(qos, DDS_RELIABILITY_RELIABLE, DDS_SECS(1));
    dds_qset_durability(qos, DDS_DURABILITY_TRANSIENT_LOCAL);
    dds_entity_t writer = dds_create_writer(participant, topic, qos, nullptr);
    dds_delete_qos(qos);

    const std::string long_name(1000, 'n');
    VodazadaMonitoring_DataWriterDescription long_topic{};
    memset(long_topic.key, 0xa1, 12);
    long_topic.key[15] = 0x02;
    long_topic.topic_name = const_cast<char *>(long_name.c_str());
    long_topic.type_name = const_cast<char *>("BadType");
    long_topic.metastring = const_cast<char *>("");
    long_topic.qos.reliability.kind = 99;
    dds_write(writer, &long_topic);

    VodazadaMonitoring_DataWriterDescription no_type = long_topic;
    memset(no_type.key, 0xa2, 12);
    no_type.topic_name = const_cast<char *>("bad/no_type");
    no_type.type_name = const_cast<char *>("");
    dds_write(writer, &no_type);

    printf("ready\n");
    fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(600));
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) return 2;
    dds_qos_t *participant_qos = dds_create_qos();
    const char user_data[] = "name=app;namespace=/e2e;";
    if (strcmp(argv[2], "named") == 0)
        dds_qset_entity_name(participant_qos, "e2e_named");
    else
        dds_qset_userdata(participant_qos, user_data, sizeof user_data - 1);
    dds_entity_t participant = dds_create_participant(atoi(argv[1]), participant_qos, nullptr);
    dds_delete_qos(participant_qos);
    if (participant < 0) return 1;
    if (strcmp(argv[2], "agent") == 0) run_agent(participant);
    if (strcmp(argv[2], "bad") == 0) run_bad(participant);
    if (strcmp(argv[2], "named") == 0) run_named(participant);
    if (strcmp(argv[2], "partitions") == 0) run_partitions(participant);
    return 2;
}
