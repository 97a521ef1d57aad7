/* One writer or one reader of one topic with the QoS given on the command line, printing DDS's own
   view of its matching, one line per change:
     matched <current count>
     incompatible <policy name>   (DDS's policy id where it has no name here)
   until SIGTERM. Usage:
     match_peer <domain id> writer|reader <topic> [option...]
   options (DDS's default where absent):
     --partitions=a,b*      publisher's or subscriber's partitions (patterns allowed)
     --reliability=best_effort|reliable   --durability=volatile|transient_local|transient|persistent
     --deadline=<ns>|inf    --latency=<ns>|inf    --lease=<ns>|inf
     --liveliness=automatic|participant|topic     --ownership=shared|exclusive
     --order=reception|source                      --presentation=instance|topic|group[,coherent][,ordered]
     --representation=1,2   XCDR1/XCDR2 list      --type=keyed|keyless  --type-name=<name>
     --no-type-information  registers the type without its type information
   CYCLONEDDS_URI configures the domain. Exit status 2 on a bad command line, 1 when DDS refuses. */
#include <dds/dds.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "match_types.h"

/* Set by the signal handler and polled by main's loop every 20 ms. */
static volatile sig_atomic_t stopping = 0;

static void stop(int signal_number) {
    (void)signal_number;
    stopping = 1;
}

static int usage(const char *message) {
    fprintf(stderr, "match_peer: %s\n", message);
    return 2;
}

/* "inf" or a count of nanoseconds. */
static int parse_duration(const char *text, dds_duration_t *duration) {
    /* Rejects empty text, trailing characters and negative values; for example "100ms" fails
       because end stops at 'm'. */
    if (strcmp(text, "inf") == 0) {
        *duration = DDS_INFINITY;
        return 1;
    }
    char *end = NULL;
    long long value = strtoll(text, &end, 10);
    if (end == text || *end != '\0' || value < 0) return 0;
    *duration = value;
    return 1;
}

/* The index of text in names (NULL-terminated), or -1. */
static int lookup(const char *text, const char *const *names) {
    for (int i = 0; names[i] != NULL; ++i)
        if (strcmp(text, names[i]) == 0) return i;
    return -1;
}

/* Splits a comma-separated list in place; returns the number of items (at most max). */
static uint32_t split(char *text, char **items, uint32_t max) {
    /* strtok writes NULs into text and skips empty items; items past max are dropped, so "a,b,c"
       with max 2 gives 2. */
    uint32_t count = 0;
    for (char *item = strtok(text, ","); item != NULL && count < max; item = strtok(NULL, ","))
        items[count++] = item;
    return count;
}

/* endpoint_qos goes to the writer or reader and group_qos to its publisher or subscriber; type
   starts as the keyed type, and a null type_name keeps the descriptor's own name. */
struct settings {
    dds_qos_t *endpoint_qos, *group_qos;
    const dds_topic_descriptor_t *type;
    const char *type_name;
    int without_type_information;
};

static int set_presentation(char *text, dds_qos_t *qos) {
    static const char *const scopes[] = {"instance", "topic", "group", NULL};
    char *items[3];
    uint32_t count = split(text, items, 3);
    /* The cast below relies on scopes following DDS's access scope order: instance 0, topic 1,
       group 2. */
    int scope = count > 0 ? lookup(items[0], scopes) : -1;
    if (scope < 0) return 0;
    bool coherent = false, ordered = false;
    /* Items after the scope may only be "coherent" or "ordered", in any order; "topic,ordered"
       sets scope 1 with ordered access only. */
    for (uint32_t i = 1; i < count; ++i) {
        if (strcmp(items[i], "coherent") == 0) coherent = true;
        else if (strcmp(items[i], "ordered") == 0) ordered = true;
        else return 0;
    }
    dds_qset_presentation(qos, (dds_presentation_access_scope_kind_t)scope, coherent, ordered);
    return 1;
}

static int set_representation(char *text, dds_qos_t *qos) {
    char *items[4];
    dds_data_representation_id_t ids[4];
    /* At most four items are used; "1,2" gives the list XCDR1, XCDR2. */
    uint32_t count = split(text, items, 4);
    for (uint32_t i = 0; i < count; ++i) {
        if (strcmp(items[i], "1") == 0) ids[i] = DDS_DATA_REPRESENTATION_XCDR1;
        else if (strcmp(items[i], "2") == 0) ids[i] = DDS_DATA_REPRESENTATION_XCDR2;
        else return 0;
    }
    dds_qset_data_representation(qos, count, ids);
    /* An empty list such as "" or "," makes the option invalid. */
    return count > 0;
}

/* Applies one "--name=value" option; 0 if it is not a valid one. */
static int apply_option(const char *option, struct settings *settings) {
    /* Each list's order matches the numeric values of the DDS enum its index is cast to, and types
       maps 0 to keyed. */
    static const char *const reliabilities[] = {"best_effort", "reliable", NULL};
    static const char *const durabilities[] = {"volatile", "transient_local", "transient", "persistent", NULL};
    static const char *const livelinesses[] = {"automatic", "participant", "topic", NULL};
    static const char *const ownerships[] = {"shared", "exclusive", NULL};
    static const char *const orders[] = {"reception", "source", NULL};
    static const char *const types[] = {"keyed", "keyless", NULL};
    /* The value is copied because split writes NULs into it, while value itself stays intact for
       lookup and parse_duration. */
    static char copy[1024];
    /* Returns 1 as the value of the assignment. */
    if (strcmp(option, "--no-type-information") == 0) return settings->without_type_information = 1;
    const char *equals = strchr(option, '=');
    /* The length check ensures strcpy into copy fits, terminating NUL included. */
    if (strncmp(option, "--", 2) != 0 || equals == NULL || strlen(equals + 1) >= sizeof copy) return 0;
    const size_t name_length = (size_t)(equals - option);
    const char *value = equals + 1;
    strcpy(copy, value);
    dds_qos_t *qos = settings->endpoint_qos;
    dds_duration_t duration;
    int index;
/* The whole name before '=' must match, so "--type-name=x" does not match "--type" because the
   lengths differ. */
#define OPTION(text) (name_length == strlen(text) && strncmp(option, text, name_length) == 0)
    if (OPTION("--partitions")) {
        char *items[16];
        uint32_t count = split(copy, items, 16);
        dds_qset_partition(settings->group_qos, count, (const char **)items);
        return 1;
    }
    /* An option whose value is not recognised falls through the other checks and returns 0;
       "--reliability=fast" is an example. */
    if (OPTION("--reliability") && (index = lookup(value, reliabilities)) >= 0) {
        /* The maximum blocking time is fixed at 100 ms. */
        dds_qset_reliability(qos, (dds_reliability_kind_t)index, DDS_MSECS(100));
        return 1;
    }
    if (OPTION("--durability") && (index = lookup(value, durabilities)) >= 0) {
        dds_qset_durability(qos, (dds_durability_kind_t)index);
        return 1;
    }
    if (OPTION("--deadline") && parse_duration(value, &duration)) {
        dds_qset_deadline(qos, duration);
        return 1;
    }
    if (OPTION("--latency") && parse_duration(value, &duration)) {
        dds_qset_latency_budget(qos, duration);
        return 1;
    }
    if (OPTION("--liveliness") && (index = lookup(value, livelinesses)) >= 0) {
        dds_liveliness_kind_t kind = DDS_LIVELINESS_AUTOMATIC;
        dds_duration_t lease = DDS_INFINITY;  /* DDS's default, kept when no --lease came first */
        /* The current setting is read first so that --liveliness keeps a lease from an earlier
           --lease, and --lease keeps an earlier kind; either order gives the same QoS. */
        dds_qget_liveliness(qos, &kind, &lease);
        dds_qset_liveliness(qos, (dds_liveliness_kind_t)index, lease);
        return 1;
    }
    if (OPTION("--lease") && parse_duration(value, &duration)) {
        /* DDS's default kind, kept when no --liveliness came first */
        dds_liveliness_kind_t kind = DDS_LIVELINESS_AUTOMATIC;
        dds_duration_t lease;
        dds_qget_liveliness(qos, &kind, &lease);
        dds_qset_liveliness(qos, kind, duration);
        return 1;
    }
    if (OPTION("--ownership") && (index = lookup(value, ownerships)) >= 0) {
        dds_qset_ownership(qos, (dds_ownership_kind_t)index);
        return 1;
    }
    if (OPTION("--order") && (index = lookup(value, orders)) >= 0) {
        dds_qset_destination_order(qos, (dds_destination_order_kind_t)index);
        return 1;
    }
    /* Presentation and partitions belong to the group QoS; all the other options go to the
       endpoint QoS. */
    if (OPTION("--presentation")) return set_presentation(copy, settings->group_qos);
    if (OPTION("--representation")) return set_representation(copy, qos);
    if (OPTION("--type") && (index = lookup(value, types)) >= 0) {
        settings->type = index == 0 ? &Oracle_Keyed_desc : &Oracle_Keyless_desc;
        return 1;
    }
    if (OPTION("--type-name")) {
        static char type_name[256];
        /* The name is copied into a static buffer, cut to 255 bytes. */
        snprintf(type_name, sizeof type_name, "%s", value);
        settings->type_name = type_name;
        return 1;
    }
#undef OPTION
    return 0;
}

/* The descriptor to register: the chosen type, under another name or without its type
   information when asked. */
static dds_topic_descriptor_t descriptor_of(const struct settings *settings) {
    /* A by-value copy of the chosen descriptor; its fields are const, so the casts below write
       into the copy only. */
    dds_topic_descriptor_t descriptor;
    memcpy(&descriptor, settings->type, sizeof descriptor);
    if (settings->type_name != NULL) *(const char **)&descriptor.m_typename = settings->type_name;
    if (settings->without_type_information) {
        *(uint32_t *)&descriptor.m_flagset &= ~DDS_TOPIC_XTYPES_METADATA;
        memset(&descriptor.type_information, 0, sizeof descriptor.type_information);
        memset(&descriptor.type_mapping, 0, sizeof descriptor.type_mapping);
    }
    return descriptor;
}

/* DDS's name of a QoS policy, as its policy id constants spell it. */
static void print_policy(uint32_t id) {
    static const struct { uint32_t id; const char *name; } names[] = {
        {DDS_DURABILITY_QOS_POLICY_ID, "Durability"},
        {DDS_PRESENTATION_QOS_POLICY_ID, "Presentation"},
        {DDS_DEADLINE_QOS_POLICY_ID, "Deadline"},
        {DDS_LATENCYBUDGET_QOS_POLICY_ID, "LatencyBudget"},
        {DDS_OWNERSHIP_QOS_POLICY_ID, "Ownership"},
        {DDS_LIVELINESS_QOS_POLICY_ID, "Liveliness"},
        {DDS_PARTITION_QOS_POLICY_ID, "Partition"},
        {DDS_RELIABILITY_QOS_POLICY_ID, "Reliability"},
        {DDS_DESTINATIONORDER_QOS_POLICY_ID, "DestinationOrder"},
        {DDS_TYPE_CONSISTENCY_ENFORCEMENT_QOS_POLICY_ID, "TypeConsistency"},
        {DDS_DATA_REPRESENTATION_QOS_POLICY_ID, "DataRepresentation"},
    };
    /* Ids missing from the table are printed as their number. */
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
        if (names[i].id == id) {
            printf("incompatible %s\n", names[i].name);
            return;
        }
    printf("incompatible %u\n", (unsigned)id);
}

/* DDS's matched and incompatible-QoS statuses of one endpoint. */
struct status {
    /* clashes is DDS's running total, so any rise means a new incompatibility; last_policy names
       the policy of the latest one. */
    int32_t matched;
    uint32_t clashes, last_policy;
};

static struct status writer_status(dds_entity_t writer) {
    dds_publication_matched_status_t match = {0};
    dds_offered_incompatible_qos_status_t clash = {0};
    dds_get_publication_matched_status(writer, &match);
    dds_get_offered_incompatible_qos_status(writer, &clash);
    return (struct status){match.current_count, clash.total_count, clash.last_policy_id};
}

static struct status reader_status(dds_entity_t reader) {
    dds_subscription_matched_status_t match = {0};
    dds_requested_incompatible_qos_status_t clash = {0};
    dds_get_subscription_matched_status(reader, &match);
    dds_get_requested_incompatible_qos_status(reader, &clash);
    return (struct status){match.current_count, clash.total_count, clash.last_policy_id};
}

/* Prints what changed since the last status seen, and keeps the new one. */
static void report_changes(const struct status *now, struct status *seen) {
    /* With seen starting at zero, a count of 0 prints nothing. When several clashes happen between
       two polls, only one line is printed, for the last policy. */
    if (now->matched != seen->matched) printf("matched %d\n", (int)now->matched);
    if (now->clashes != seen->clashes) print_policy(now->last_policy);
    *seen = *now;
    fflush(stdout);
}

int main(int argc, char **argv) {
    if (argc < 4) return usage("usage: match_peer <domain id> writer|reader <topic> [option...]");
    const int is_writer = strcmp(argv[2], "writer") == 0;
    if (!is_writer && strcmp(argv[2], "reader") != 0) return usage("the second argument is writer or reader");
    /* The defaults are the keyed type under its own name, with its type information. */
    struct settings settings = {dds_create_qos(), dds_create_qos(), &Oracle_Keyed_desc, NULL, 0};
    /* Options start after domain id, role and topic. */
    for (int i = 4; i < argc; ++i)
        if (!apply_option(argv[i], &settings)) {
            fprintf(stderr, "match_peer: bad option %s\n", argv[i]);
            return 2;
        }
    /* The handlers are installed before the entities are created, so a SIGTERM sent during setup
       still ends the loop. */
    signal(SIGTERM, stop);
    signal(SIGINT, stop);

    const dds_entity_t participant = dds_create_participant(atoi(argv[1]), NULL, NULL);
    /* A local copy whose address is passed to dds_create_topic. */
    const dds_topic_descriptor_t descriptor = descriptor_of(&settings);
    const dds_entity_t topic = dds_create_topic(participant, &descriptor, argv[3], NULL, NULL);
    const dds_entity_t group = is_writer ? dds_create_publisher(participant, settings.group_qos, NULL)
                                         : dds_create_subscriber(participant, settings.group_qos, NULL);
    const dds_entity_t endpoint = is_writer ? dds_create_writer(group, topic, settings.endpoint_qos, NULL)
                                            : dds_create_reader(group, topic, settings.endpoint_qos, NULL);
    /* The QoS objects are deleted once every entity that uses them has been created. */
    dds_delete_qos(settings.endpoint_qos);
    dds_delete_qos(settings.group_qos);
    if (participant < 0 || topic < 0 || group < 0 || endpoint < 0) {
        fprintf(stderr, "match_peer: DDS refused the %s: %s\n", argv[2],
                dds_strretcode(endpoint < 0 ? endpoint : group < 0 ? group : topic < 0 ? topic : participant));
        return 1;
    }
    struct status seen = {0, 0, 0};
    /* "ready" tells the test that the endpoint exists, so it can start the peer. */
    printf("ready\n");
    while (!stopping) {
        const struct status now = is_writer ? writer_status(endpoint) : reader_status(endpoint);
        report_changes(&now, &seen);
        dds_sleepfor(DDS_MSECS(20));
    }
    /* Deleting the participant also deletes the topic, group and endpoint under it. */
    dds_delete(participant);
    return 0;
}
