/* A ROS 2 participant's node list, as ROS 2 publishes it on "ros_discovery_info": one writer
   (RELIABLE, TRANSIENT_LOCAL, KEEP_LAST 1) of type
   "rmw_dds_common::msg::dds_::ParticipantEntitiesInfo_" writes one sample holding one node (or
   copies of it, to make a long sample), whose single writer Gid is that writer's own GUID; the
   participant's Gid is the participant's GUID. Gids are 16 bytes, or 24 (the GUID and 8 zero
   bytes) as in Humble; the 24-byte layout also leaves out its type information, as Humble's
   writers do. Prints, once written,
     participant <GUID in 32 hex digits>
     writer <GUID in 32 hex digits>
   then lives until SIGTERM or 600 s. Usage:
     ros_discovery_writer <domain id> 16|24 <node namespace> <node name> [copies]
   CYCLONEDDS_URI configures the domain. Exit status 2 on a bad command line, 1 when DDS refuses. */
#include <dds/dds.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "ros_discovery_types.h"

static const char *const type_name = "rmw_dds_common::msg::dds_::ParticipantEntitiesInfo_";

static volatile sig_atomic_t stopping = 0;

static void stop(int signal_number) {
    (void)signal_number;
    stopping = 1;
}

static void print_guid(const char *what, dds_entity_t entity) {
    dds_guid_t guid;
    dds_get_guid(entity, &guid);
    printf("%s ", what);
    for (int i = 0; i < 16; ++i) printf("%02x", guid.v[i]);
    printf("\n");
}

/* The layout's descriptor under ROS 2's type name, with or without its type information. */
static dds_topic_descriptor_t descriptor_of(const dds_topic_descriptor_t *layout, int type_information) {
    dds_topic_descriptor_t descriptor;
    memcpy(&descriptor, layout, sizeof descriptor);
    *(const char **)&descriptor.m_typename = type_name;
    if (!type_information) {
        *(uint32_t *)&descriptor.m_flagset &= ~DDS_TOPIC_XTYPES_METADATA;
        memset(&descriptor.type_information, 0, sizeof descriptor.type_information);
        memset(&descriptor.type_mapping, 0, sizeof descriptor.type_mapping);
    }
    return descriptor;
}

/* The node, copies times; Gids filled from the GUIDs (the rest of a 24-byte Gid stays zero). */
#define WRITE_NODE_LIST(Module, sample_writer, participant_guid, writer_guid, name_space, name, copies)   \
    do {                                                                                                    \
        Module##_Gid writer_gid;                                                                            \
        memset(&writer_gid, 0, sizeof writer_gid);                                                          \
        memcpy(writer_gid.data, (writer_guid).v, 16);                                                       \
        Module##_NodeEntitiesInfo node;                                                                     \
        memset(&node, 0, sizeof node);                                                                      \
        snprintf(node.node_namespace, sizeof node.node_namespace, "%s", (name_space));                      \
        snprintf(node.node_name, sizeof node.node_name, "%s", (name));                                      \
        node.writer_gid_seq._length = node.writer_gid_seq._maximum = 1;                                     \
        node.writer_gid_seq._buffer = &writer_gid;                                                          \
        Module##_ParticipantEntitiesInfo list;                                                              \
        memset(&list, 0, sizeof list);                                                                      \
        memcpy(list.gid.data, (participant_guid).v, 16);                                                    \
        Module##_NodeEntitiesInfo *nodes = calloc((copies), sizeof node);                                  \
        for (uint32_t copy = 0; copy < (copies); ++copy) nodes[copy] = node;                                \
        list.node_entities_info_seq._length = list.node_entities_info_seq._maximum = (copies);              \
        list.node_entities_info_seq._buffer = nodes;                                                        \
        written = dds_write((sample_writer), &list);                                                        \
        free(nodes);                                                                                        \
    } while (0)

int main(int argc, char **argv) {
    const uint32_t copies = argc == 6 ? (uint32_t)strtoul(argv[5], NULL, 10) : 1;
    if (argc < 5 || argc > 6 || (strcmp(argv[2], "16") != 0 && strcmp(argv[2], "24") != 0) || copies == 0) {
        fprintf(stderr, "usage: ros_discovery_writer <domain id> 16|24 <node namespace> <node name> [copies]\n");
        return 2;
    }
    const int gid16 = strcmp(argv[2], "16") == 0;
    signal(SIGTERM, stop);
    const dds_entity_t participant = dds_create_participant((dds_domainid_t)atoi(argv[1]), NULL, NULL);
    if (participant < 0) return 1;
    const dds_topic_descriptor_t descriptor = gid16 ? descriptor_of(&Gid16_ParticipantEntitiesInfo_desc, 1)
                                                    : descriptor_of(&Gid24_ParticipantEntitiesInfo_desc, 0);
    const dds_entity_t topic = dds_create_topic(participant, &descriptor, "ros_discovery_info", NULL, NULL);
    dds_qos_t *qos = dds_create_qos();
    dds_qset_reliability(qos, DDS_RELIABILITY_RELIABLE, DDS_SECS(1));
    dds_qset_durability(qos, DDS_DURABILITY_TRANSIENT_LOCAL);
    dds_qset_history(qos, DDS_HISTORY_KEEP_LAST, 1);
    const dds_entity_t writer = dds_create_writer(participant, topic, qos, NULL);
    dds_delete_qos(qos);
    if (topic < 0 || writer < 0) return 1;
    dds_guid_t participant_guid, writer_guid;
    dds_get_guid(participant, &participant_guid);
    dds_get_guid(writer, &writer_guid);
    dds_return_t written;
    if (gid16)
        WRITE_NODE_LIST(Gid16, writer, participant_guid, writer_guid, argv[3], argv[4], copies);
    else
        WRITE_NODE_LIST(Gid24, writer, participant_guid, writer_guid, argv[3], argv[4], copies);
    if (written != DDS_RETCODE_OK) return 1;
    print_guid("participant", participant);
    print_guid("writer", writer);
    fflush(stdout);
    for (int tick = 0; tick < 6000 && !stopping; ++tick) dds_sleepfor(DDS_MSECS(100));
    dds_delete(participant);
    return 0;
}
