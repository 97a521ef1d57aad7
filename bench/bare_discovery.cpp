/*
 * Times how long a bare participant takes to discover a given number of benchmark endpoints. A
 * waitset over the built-in publication and subscription readers wakes the loop. Samples are taken
 * in batches of 64, and it counts distinct endpoint keys whose topic starts with "bench/" until
 * that count reaches endpoints.
 */
#include "bare_discovery.h"

#include <dds/dds.h>

#include <set>
#include <string>

#include "bench_processes.h"

namespace {

// With a start position of 0, rfind matches only at the beginning, so this is a prefix test.
bool is_bench_topic(const char *topic) { return std::string(topic).rfind("bench/", 0) == 0; }

}  // namespace

double bare_discovery_ms(int domain, size_t endpoints) {
    const double start = monotonic_ms();
    dds_entity_t participant = dds_create_participant(domain, nullptr, nullptr);
    dds_entity_t waitset = dds_create_waitset(participant);
    dds_entity_t readers[2] = {
        dds_create_reader(participant, DDS_BUILTIN_TOPIC_DCPSPUBLICATION, nullptr, nullptr),
        dds_create_reader(participant, DDS_BUILTIN_TOPIC_DCPSSUBSCRIPTION, nullptr, nullptr)};
    for (dds_entity_t reader : readers) {
        dds_set_status_mask(reader, DDS_DATA_AVAILABLE_STATUS);
        dds_waitset_attach(waitset, reader, reader);
    }
    std::set<std::string> seen;
    while (seen.size() < endpoints) {
        // The 100 ms timeout makes each pass recheck both readers even when no status fired.
        dds_waitset_wait(waitset, nullptr, 0, DDS_MSECS(100));
        for (dds_entity_t reader : readers) {
            void *samples[64] = {};
            dds_sample_info_t infos[64];
            int count;
            while ((count = dds_take(reader, samples, infos, 64, 64)) > 0) {
                for (int i = 0; i < count; ++i) {
                    auto *sample = static_cast<dds_builtintopic_endpoint_t *>(samples[i]);
                    // Samples without valid data are skipped. The set of 16-byte keys counts an
                    // endpoint reported again only once.
                    if (infos[i].valid_data && is_bench_topic(sample->topic_name))
                        seen.insert(std::string(reinterpret_cast<char *>(sample->key.v), 16));
                }
                dds_return_loan(reader, samples, count);
            }
        }
    }
    // The time is taken before the participant is deleted, so teardown is not measured.
    const double result = monotonic_ms() - start;
    dds_delete(participant);
    return result;
}
