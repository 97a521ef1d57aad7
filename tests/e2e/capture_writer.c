/* A writer of capture_reference::Reading (tests/capture/capture_reference.idl) for the capture
   tests: one instance (id 7), at a steady rate. Prints, as lines flushed one by one,
     writer <GUID in 32 hex digits>          once, before the first sample
     {"id": 7, ...}                          each sample written, its values as JSON
     matched N                               each change of its publication-matched count
   Runs until count samples are written (0: until SIGTERM). Usage:
     capture_writer <domain id> <topic> <rate in Hz> <count> [--no-type-info]
   --no-type-info announces no type information (a copy of the type's descriptor without it).
   CYCLONEDDS_URI configures the domain. Exit status 2 on a bad command line, 1 when DDS refuses. */
#include <dds/dds.h>

#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "capture_reference.h"

static volatile sig_atomic_t stopping = 0;

static void stop(int signal_number) {
    (void)signal_number;
    stopping = 1;
}

static void on_publication_matched(dds_entity_t writer, const dds_publication_matched_status_t status, void *arg) {
    (void)writer;
    (void)arg;
    printf("matched %u\n", status.current_count);
    fflush(stdout);
}

static dds_topic_descriptor_t descriptor_of(int type_information) {
    dds_topic_descriptor_t descriptor;
    memcpy(&descriptor, &capture_reference_Reading_desc, sizeof descriptor);
    if (!type_information) {
        *(uint32_t *)&descriptor.m_flagset &= ~DDS_TOPIC_XTYPES_METADATA;
        memset(&descriptor.type_information, 0, sizeof descriptor.type_information);
        memset(&descriptor.type_mapping, 0, sizeof descriptor.type_mapping);
    }
    return descriptor;
}

static const char *const color_names[] = {"RED", "GREEN", "BLUE"};

/* Sample n: values that change with n, and the extremes of the 64-bit integers. */
static void write_sample(dds_entity_t writer, uint32_t n) {
    capture_reference_Point track[2] = {{1, 2}, {3, (double)n}};
    uint8_t payload[4] = {0x00, 0x7f, 0xff, (uint8_t)n};
    char label[32];
    snprintf(label, sizeof label, "sample %u", n);
    capture_reference_Reading reading;
    memset(&reading, 0, sizeof reading);
    reading.id = 7;
    reading.mark = 'c';
    reading.position.x = n * 0.5;
    reading.position.y = -(double)n;
    reading.track._length = reading.track._maximum = 2;
    reading.track._buffer = track;
    reading.label = label;
    reading.color = (capture_reference_Color)(n % 3);
    reading.stamp = INT64_MIN;
    reading.counter = UINT64_MAX;
    reading.ratio = 0.25f;
    reading.payload._length = reading.payload._maximum = 4;
    reading.payload._buffer = payload;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column) reading.grid[row][column] = (int16_t)(row * 3 + column - (int)n);
    reading.ok = n % 2 == 0;
    if (dds_write(writer, &reading) != DDS_RETCODE_OK) return;
    printf("{\"id\": 7, \"mark\": \"c\", \"position\": {\"x\": %.17g, \"y\": %.17g}, "
           "\"track\": [{\"x\": 1, \"y\": 2}, {\"x\": 3, \"y\": %u}], \"label\": \"%s\", \"color\": \"%s\", "
           "\"stamp\": %lld, \"counter\": %llu, \"ratio\": 0.25, \"payload\": \"007fff%02x\", "
           "\"grid\": [[%d, %d, %d], [%d, %d, %d]], \"ok\": %s}\n",
           reading.position.x, reading.position.y, n, label, color_names[n % 3], (long long)reading.stamp,
           (unsigned long long)reading.counter, n & 0xffu, reading.grid[0][0], reading.grid[0][1],
           reading.grid[0][2], reading.grid[1][0], reading.grid[1][1], reading.grid[1][2],
           reading.ok ? "true" : "false");
    fflush(stdout);
}

static void print_guid(dds_entity_t writer) {
    dds_guid_t guid;
    dds_get_guid(writer, &guid);
    printf("writer ");
    for (int i = 0; i < 16; ++i) printf("%02x", guid.v[i]);
    printf("\n");
    fflush(stdout);
}

/* The next deadline, period_ns after the last. */
static void advance(struct timespec *deadline, long period_ns) {
    deadline->tv_nsec += period_ns;
    while (deadline->tv_nsec >= 1000000000L) {
        deadline->tv_nsec -= 1000000000L;
        ++deadline->tv_sec;
    }
}

int main(int argc, char **argv) {
    const int no_type_info = argc == 6 && strcmp(argv[5], "--no-type-info") == 0;
    const double rate = argc >= 4 ? atof(argv[3]) : 0;
    if ((argc != 5 && !no_type_info) || rate <= 0 || rate > 1e6) {
        fprintf(stderr, "usage: capture_writer <domain id> <topic> <rate in Hz> <count> [--no-type-info]\n");
        return 2;
    }
    const uint32_t count = (uint32_t)strtoul(argv[4], NULL, 10);
    signal(SIGTERM, stop);
    const dds_entity_t participant = dds_create_participant((dds_domainid_t)atoi(argv[1]), NULL, NULL);
    if (participant < 0) return 1;
    const dds_topic_descriptor_t descriptor = descriptor_of(!no_type_info);
    const dds_entity_t topic = dds_create_topic(participant, &descriptor, argv[2], NULL, NULL);
    dds_listener_t *listener = dds_create_listener(NULL);
    dds_lset_publication_matched(listener, on_publication_matched);
    const dds_entity_t writer = dds_create_writer(participant, topic, NULL, listener);
    dds_delete_listener(listener);
    if (topic < 0 || writer < 0) return 1;
    print_guid(writer);
    const long period_ns = (long)(1e9 / rate);
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    for (uint32_t n = 0; !stopping && (count == 0 || n < count); ++n) {
        write_sample(writer, n);
        advance(&deadline, period_ns);
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, NULL);
    }
    dds_delete(participant);
    return 0;
}
