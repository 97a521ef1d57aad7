/* Benchmark helper: one Cyclone DDS participant with <count> endpoints (half writers, half
   readers, on 20 topics "bench/topic_<n>"), in the given partition (default: the default
   partition), so that helpers in different partitions do not match each other. Prints "ready"
   once they exist, then waits to be killed.
   Usage: many_endpoints <domain id> <count> [partition]; CYCLONEDDS_URI configures the domain. */
#include <dds/dds.h>

#include <stdio.h>
#include <stdlib.h>

#include "bench_sample.h"

int main(int argc, char **argv) {
    if (argc != 3 && argc != 4) return 2;
    const int count = atoi(argv[2]);
    dds_entity_t participant = dds_create_participant(atoi(argv[1]), NULL, NULL);
    if (participant < 0) return 1;
    dds_qos_t *qos = dds_create_qos();
    if (argc == 4) dds_qset_partition1(qos, argv[3]);
    dds_entity_t publisher = dds_create_publisher(participant, qos, NULL);
    dds_entity_t subscriber = dds_create_subscriber(participant, qos, NULL);
    dds_delete_qos(qos);
    if (publisher < 0 || subscriber < 0) return 1;
    dds_entity_t topics[20];
    for (int i = 0; i < 20; ++i) {
        char name[32];
        snprintf(name, sizeof name, "bench/topic_%d", i);
        if ((topics[i] = dds_create_topic(participant, &BenchSample_desc, name, NULL, NULL)) < 0) return 1;
    }
    for (int i = 0; i < count; ++i) {
        dds_entity_t topic = topics[i % 20];
        if ((i % 2 == 0 ? dds_create_writer(publisher, topic, NULL, NULL)
                        : dds_create_reader(subscriber, topic, NULL, NULL)) < 0)
            return 1;
    }
    printf("ready\n");
    fflush(stdout);
    for (;;) dds_sleepfor(DDS_SECS(1));
}
