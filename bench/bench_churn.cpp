// Memory under churn: 10,000 participants, each with a writer and a reader, come and go in ten
// waves of 1,000 through the real monitor on the in-process transport (discovery samples injected
// as the network would deliver them), with the real window under a display. After each wave the
// retention sweep runs as the window's timer runs it; the bench's sweep clock is moved a retention
// ahead, so that a minute of retention takes no minute to pass. The baseline keeps records for
// ever (retention 0) and does the same work. Each side runs in a fresh process of its own (RSS is
// per process), alternating over three rounds; RSS is read after malloc_trim on both sides.
//
// Prints the RSS before the churn (after one warm-up wave), after the ten waves (the last wave's
// records not yet swept) and after the last sweep, per side, with the ratio to before.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <norvadds/dds.h>
#include <norvadds/testing.h>

#include "bench_setup.h"
#include "bench_window.h"
#include "orrery_monitor.h"
#include "record_sweep.h"
#include "ui.h"

namespace {

const int WAVES = 10;
const int PARTICIPANTS_PER_WAVE = 1000;
const int HOSTS = 20;
const int ROUNDS = 3;
const int RETENTION_SECONDS = 60;

struct Rss {
    long before_kb;
    long churned_kb;
    long swept_kb;
};

// A participant of the wave: its host in bytes 0-3, wave and index in the rest of the prefix.
DDS_EntityKey_t participant_key(int wave, int index) {
    DDS_EntityKey_t key{};
    key.value[0] = 10;
    key.value[3] = static_cast<uint8_t>(1 + index % HOSTS);
    key.value[8] = static_cast<uint8_t>(wave);
    key.value[10] = static_cast<uint8_t>(index >> 8);
    key.value[11] = static_cast<uint8_t>(index);
    return key;
}

// The key a writer (kind 0x02) or reader (kind 0x07) of the participant travels with: its
// entity id reversed, as the library delivers it.
DDS_EntityKey_t endpoint_wire_key(const DDS_EntityKey_t &participant, uint8_t kind) {
    DDS_EntityKey_t key = participant;
    key.value[14] = 1;
    key.value[15] = kind;
    reverse_entity_id(&key);
    return key;
}

void inject_arrival(int wave, int index) {
    DDS_EntityKey_t key = participant_key(wave, index);
    dds_ParticipantBuiltinTopicData participant{};
    const char user_data[] = "name=churn;namespace=/bench;";
    memcpy(participant.user_data.value, user_data, sizeof user_data - 1);
    participant.user_data.size = sizeof user_data - 1;
    norvadds_testing_inject(dds_BUILTIN_PARTICIPANT_READER, &participant, key.value);

    std::string topic = "churn/topic_" + std::to_string(index % 50);
    dds_PublicationBuiltinTopicData writer{};
    snprintf(writer.topic_name, sizeof writer.topic_name, "%s", topic.c_str());
    snprintf(writer.type_name, sizeof writer.type_name, "bench::Sample");
    norvadds_testing_inject(dds_BUILTIN_PUBLICATIONS_READER, &writer, endpoint_wire_key(key, 0x02).value);
    dds_SubscriptionBuiltinTopicData reader{};
    snprintf(reader.topic_name, sizeof reader.topic_name, "%s", topic.c_str());
    snprintf(reader.type_name, sizeof reader.type_name, "bench::Sample");
    norvadds_testing_inject(dds_BUILTIN_SUBSCRIPTIONS_READER, &reader, endpoint_wire_key(key, 0x07).value);
}

// The participant leaves; the monitor marks its writer and reader gone with it.
void inject_departure(int wave, int index) {
    DDS_EntityKey_t key = participant_key(wave, index);
    norvadds_testing_inject(dds_BUILTIN_PARTICIPANT_READER, nullptr, key.value);
}

// Every injected sample handled, then the window's queue drained and drawn.
void settle() {
    norvadds_testing_flush();
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// The sweep as the window's timer runs it, a retention later: every record that left is past it.
void sweep(orrery_monitor *monitor, int retention_seconds) {
    std::chrono::seconds retention(retention_seconds);
    sweep_records(monitor, EntityInfo::Clock::now() + retention + std::chrono::seconds(1), retention);
    settle();
}

void churn_wave(orrery_monitor *monitor, int wave, int retention_seconds, bool swept) {
    for (int i = 0; i < PARTICIPANTS_PER_WAVE; ++i) inject_arrival(wave, i);
    settle();
    for (int i = 0; i < PARTICIPANTS_PER_WAVE; ++i) inject_departure(wave, i);
    settle();
    if (swept) sweep(monitor, retention_seconds);
}

// One side, in this process: the monitor and its window, a warm-up wave, then the churn.
int run_side(int retention_seconds) {
    std::string folder = "/tmp/vodazada-bench-churn." + std::to_string(getpid());
    if (start_inprocess_window(folder.c_str()) == nullptr) return 1;
    orrery_monitor *monitor = orrery_monitor_get_instance();

    churn_wave(monitor, 0, retention_seconds, true);
    Rss rss{trimmed_rss_kb(), 0, 0};
    for (int wave = 1; wave <= WAVES; ++wave) churn_wave(monitor, wave, retention_seconds, wave < WAVES);
    rss.churned_kb = trimmed_rss_kb();
    sweep(monitor, retention_seconds);
    rss.swept_kb = trimmed_rss_kb();
    printf("%ld %ld %ld\n", rss.before_kb, rss.churned_kb, rss.swept_kb);
    fflush(stdout);
    // The process ends here: tearing the window and 10,000 records down is not measured.
    _exit(0);
}

// Runs one side in a fresh process of this program and reads its three figures.
bool measure_side(const char *self, int retention_seconds, Rss *rss) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return false;
    pid_t child = fork();
    if (child == 0) {
        dup2(pipe_ends[1], STDOUT_FILENO);
        close(pipe_ends[0]);
        std::string retention = std::to_string(retention_seconds);
        execl(self, self, "--side", retention.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(pipe_ends[1]);
    FILE *output = fdopen(pipe_ends[0], "r");
    bool read = output != nullptr &&
                fscanf(output, "%ld %ld %ld", &rss->before_kb, &rss->churned_kb, &rss->swept_kb) == 3;
    if (output != nullptr) fclose(output);
    int status = 0;
    waitpid(child, &status, 0);
    return read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

long median(std::vector<long> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void print_side(const char *name, const std::vector<Rss> &rounds) {
    std::vector<long> before, churned, swept;
    for (const Rss &r : rounds) {
        before.push_back(r.before_kb);
        churned.push_back(r.churned_kb);
        swept.push_back(r.swept_kb);
    }
    long b = median(before), c = median(churned), s = median(swept);
    printf("%-22s %10ld %12ld %12ld %10.2f %10.2f   rounds (before/churned/swept KB):", name, b, c, s,
           static_cast<double>(c) / b, static_cast<double>(s) / b);
    for (const Rss &r : rounds) printf(" %ld/%ld/%ld", r.before_kb, r.churned_kb, r.swept_kb);
    printf("\n");
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 3 && strcmp(argv[1], "--side") == 0) return run_side(atoi(argv[2]));

    std::vector<Rss> retained, kept;
    for (int round = 0; round < ROUNDS; ++round) {
        const int order[2] = {round % 2 == 0 ? RETENTION_SECONDS : 0, round % 2 == 0 ? 0 : RETENTION_SECONDS};
        for (int retention : order) {
            Rss rss{};
            if (!measure_side("/proc/self/exe", retention, &rss)) {
                fprintf(stderr, "bench_churn: the side with retention %d failed (a display is needed)\n", retention);
                return 1;
            }
            (retention != 0 ? retained : kept).push_back(rss);
        }
    }
    printf("churn: %d participants (each with a writer and a reader) come and go in %d waves of %d, the\n"
           "window drawing them; the sweep runs after each wave with its clock a retention ahead; %d rounds,\n"
           "medians, each side in a fresh process\n",
           WAVES * PARTICIPANTS_PER_WAVE, WAVES, PARTICIPANTS_PER_WAVE, ROUNDS);
    printf("%-22s %10s %12s %12s %10s %10s\n", "side", "before KB", "churned KB", "swept KB", "churn/bef", "swept/bef");
    print_side("retention 60 s", retained);
    print_side("retention 0 (keep)", kept);
    return 0;
}
