/* A plain Cyclone DDS program that reads the three discovery topics of one domain and prints one
   line per sample, for the end-to-end tests to compare with the monitor:
     participant <guid> alive process=<__ProcessName> name=<entity name> user_data=<text>
     writer|reader <guid> alive topic=<name> type=<name> reliability=<kind> durability=<kind>
     participant|writer|reader <guid> gone
   Kinds are Cyclone's numbers. Its own participant is not printed.
   Usage: discovery_probe <domain id> <seconds>; CYCLONEDDS_URI configures the domain. */
#include <dds/dds.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* GUID of the probe's own participant, filled in by main before any reader exists, so is_own has
   it for every sample. */
static dds_guid_t own;

static void print_guid(const dds_guid_t *guid) {
    for (int i = 0; i < 16; ++i) printf("%02x", guid->v[i]);
}

/* Compares only the first 12 bytes, the GUID prefix a participant shares with its endpoints, so
   the probe's own participant and any endpoint of it are both skipped. */
static int is_own(const dds_guid_t *guid) { return memcmp(guid->v, own.v, 12) == 0; }

static void print_participant(const dds_builtintopic_participant_t *sample, int alive) {
    if (is_own(&sample->key)) return;
    printf("participant ");
    print_guid(&sample->key);
    if (!alive) {
        printf(" gone\n");
        return;
    }
    /* The outputs start as NULL so that a property, name or user data the sample lacks prints as
       empty text. */
    char *process = NULL, *name = NULL;
    void *user_data = NULL;
    size_t size = 0;
    dds_qget_prop(sample->qos, "__ProcessName", &process);
    dds_qget_entity_name(sample->qos, &name);
    dds_qget_userdata(sample->qos, &user_data, &size);
    /* User data is printed with its explicit length because it is not NUL-terminated. */
    printf(" alive process=%s name=%s user_data=%.*s\n", process ? process : "",
           name ? name : "", (int)size, user_data ? (const char *)user_data : "");
    dds_free(process);
    dds_free(name);
    dds_free(user_data);
}

static void print_endpoint(const char *kind, const dds_builtintopic_endpoint_t *sample, int alive) {
    if (is_own(&sample->key)) return;
    printf("%s ", kind);
    print_guid(&sample->key);
    if (!alive) {
        printf(" gone\n");
        return;
    }
    /* These defaults are printed when the sample's QoS lacks the policy and the getter leaves them
       unchanged. */
    dds_reliability_kind_t reliability = DDS_RELIABILITY_BEST_EFFORT;
    dds_durability_kind_t durability = DDS_DURABILITY_VOLATILE;
    dds_qget_reliability(sample->qos, &reliability, NULL);
    dds_qget_durability(sample->qos, &durability);
    printf(" alive topic=%s type=%s reliability=%d durability=%d\n", sample->topic_name,
           sample->type_name, (int)reliability, (int)durability);
}

/* topic is the reader's index in main: 0 participants, 1 writers, 2 readers. */
static void take_all(dds_entity_t reader, int topic) {
    void *samples[64];
    dds_sample_info_t infos[64];
    int count;
    /* Null pointers make dds_take lend its own sample buffers; after each batch the loan is
       returned and the pointers are cleared again, so the next take lends afresh. */
    memset(samples, 0, sizeof samples);
    while ((count = dds_take(reader, samples, infos, 64, 64)) > 0) {
        for (int i = 0; i < count; ++i) {
            /* A sample without valid data, or whose instance is no longer alive (disposed or
               without writers), is reported as gone. */
            int alive = infos[i].valid_data && infos[i].instance_state == DDS_IST_ALIVE;
            if (topic == 0) print_participant(samples[i], alive);
            else print_endpoint(topic == 1 ? "writer" : "reader", samples[i], alive);
        }
        dds_return_loan(reader, samples, count);
        memset(samples, 0, sizeof samples);
    }
    /* Flushed so that a test reading the pipe sees each line at once. */
    fflush(stdout);
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: discovery_probe <domain id> <seconds>\n");
        return 2;
    }
    dds_entity_t participant = dds_create_participant(atoi(argv[1]), NULL, NULL);
    /* The own GUID must be known before the first take, or the probe would print itself. */
    if (participant < 0 || dds_get_guid(participant, &own) != DDS_RETCODE_OK) return 1;
    const dds_entity_t topics[3] = {DDS_BUILTIN_TOPIC_DCPSPARTICIPANT,
                                    DDS_BUILTIN_TOPIC_DCPSPUBLICATION,
                                    DDS_BUILTIN_TOPIC_DCPSSUBSCRIPTION};
    dds_entity_t readers[3];
    for (int i = 0; i < 3; ++i)
        if ((readers[i] = dds_create_reader(participant, topics[i], NULL, NULL)) < 0) return 1;
    /* Polls all three readers every 20 ms until the given number of seconds has passed. */
    const dds_time_t end = dds_time() + DDS_SECS(atoi(argv[2]));
    while (dds_time() < end) {
        for (int i = 0; i < 3; ++i) take_all(readers[i], i);
        dds_sleepfor(DDS_MSECS(20));
    }
    dds_delete(participant);
    return 0;
}
