// Statistics at scale: 10 helper processes of 20 participants each (200 participants), every
// participant with the monitoring agent attached, publishing statistics every second, and one
// writer and one reader. The real vodazada_monitor executable with its window: as it starts, with
// a writer's statistics charts on screen (the probe selects it when VODAZADA_BENCH_CHART is set),
// and recording (--record) what it takes; beside a bare Cyclone DDS subscriber of the six
// monitoring topics. Each run in a fresh process, interleaved over three rounds
// (VODAZADA_BENCH_ROUNDS; the order rotates). Per run, after discovery has had SETTLE_S seconds,
// prints the process's CPU use over WINDOW_S seconds; for the monitor also the display delay of
// statistics (see print_delays) and its peak RSS, and with the charts how often they were drawn.
// The monitor must be built with -DVODAZADA_BENCH_PROBE=ON. Run under a display:
// xvfb-run -a bench_statistics [monitor executable]
#include <dds/dds.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_processes.h"
#include "bench_setup.h"
#include "vodazada_monitoring.h"
#include "vodazada_monitoring_topics.h"

namespace {

const int PROCESSES = 10;
const int PARTICIPANTS_EACH = 20;
const int DEFAULT_ROUNDS = 3;
const int SETTLE_S = 15;
const int WINDOW_S = 20;

// The baseline: a participant with reliable readers of the six monitoring topics (transient
// local for the descriptions, history of one, as the monitor asks) that takes every sample and
// drops it. Runs until killed.
void run_bare_subscriber(int domain) {
    struct Topic {
        const char *name;
        const dds_topic_descriptor_t *type;
        bool description;
    };
    const Topic topics[] = {
        {VODAZADA_PARTICIPANT_DESCRIPTION_TOPIC, &VodazadaMonitoring_DomainParticipantDescription_desc, true},
        {VODAZADA_DATAWRITER_DESCRIPTION_TOPIC, &VodazadaMonitoring_DataWriterDescription_desc, true},
        {VODAZADA_DATAREADER_DESCRIPTION_TOPIC, &VodazadaMonitoring_DataReaderDescription_desc, true},
        {VODAZADA_PARTICIPANT_STATISTICS_TOPIC, &VodazadaMonitoring_DomainParticipantEntityStatistics_desc, false},
        {VODAZADA_DATAWRITER_STATISTICS_TOPIC, &VodazadaMonitoring_DataWriterEntityStatistics_desc, false},
        {VODAZADA_DATAREADER_STATISTICS_TOPIC, &VodazadaMonitoring_DataReaderEntityStatistics_desc, false}};
    const dds_entity_t participant = dds_create_participant(domain, nullptr, nullptr);
    const dds_entity_t waitset = dds_create_waitset(participant);
    std::vector<dds_entity_t> readers;
    for (const Topic &topic : topics) {
        dds_qos_t *qos = dds_create_qos();
        dds_qset_reliability(qos, DDS_RELIABILITY_RELIABLE, DDS_SECS(1));
        dds_qset_history(qos, DDS_HISTORY_KEEP_LAST, 1);
        dds_qset_durability(qos, topic.description ? DDS_DURABILITY_TRANSIENT_LOCAL : DDS_DURABILITY_VOLATILE);
        const dds_entity_t entity = dds_create_topic(participant, topic.type, topic.name, nullptr, nullptr);
        readers.push_back(dds_create_reader(participant, entity, qos, nullptr));
        dds_delete_qos(qos);
        dds_set_status_mask(readers.back(), DDS_DATA_AVAILABLE_STATUS);
        dds_waitset_attach(waitset, readers.back(), readers.back());
    }
    for (;;) {
        dds_waitset_wait(waitset, nullptr, 0, DDS_MSECS(100));
        for (dds_entity_t reader : readers) {
            void *samples[64] = {};
            dds_sample_info_t infos[64];
            int count;
            while ((count = dds_take(reader, samples, infos, 64, 64)) > 0) dds_return_loan(reader, samples, count);
        }
    }
}

struct Run {
    double cpu_percent = 0;
    ProcessUsage usage;
    std::vector<double> oldest_delays_ms, newest_delays_ms;
    int chart_draws = 0;  // in the window
};

// CPU use of a running process over the window that starts SETTLE_S seconds after start; each
// line of its output, if any, goes to on_line meanwhile.
template <typename OnLine>
double cpu_percent_over_window(pid_t pid, double start, LineReader *lines, OnLine on_line) {
    auto pass_until = [&](double until) {
        std::string line;
        while (monotonic_ms() < until) {
            if (lines == nullptr)
                usleep(100000);
            else if (lines->next(&line, static_cast<int>(until - monotonic_ms())))
                on_line(line);
        }
    };
    pass_until(start + SETTLE_S * 1000.0);
    const double cpu_before = process_cpu_ms(pid), window_start = monotonic_ms();
    pass_until(window_start + WINDOW_S * 1000.0);
    return 100.0 * (process_cpu_ms(pid) - cpu_before) / (monotonic_ms() - window_start);
}

// With chart, a writer's charts are on screen; with a recording file, the monitor records into it
// (removed afterwards).
Run run_monitor(const std::string &executable, bool chart, const std::string &recording = "") {
    Run run;
    const double start = monotonic_ms();
    int output = -1;
    std::vector<std::string> argv{executable};
    if (!recording.empty()) argv.push_back("--record=" + recording);
    if (chart) setenv("VODAZADA_BENCH_CHART", "1", 1);
    const pid_t monitor = start_process(argv, &output, true);
    unsetenv("VODAZADA_BENCH_CHART");
    LineReader lines(output);
    const double window_start = start + SETTLE_S * 1000.0;
    run.cpu_percent = cpu_percent_over_window(monitor, start, &lines, [&](const std::string &line) {
        double at = 0, oldest = 0, newest = 0;
        if (sscanf(line.c_str(), "bench-probe stat-delay %lf %lf %lf", &at, &oldest, &newest) == 3 &&
            at >= window_start) {
            run.oldest_delays_ms.push_back(oldest);
            run.newest_delays_ms.push_back(newest);
        }
        if (sscanf(line.c_str(), "bench-probe chart-draw %lf", &at) == 1 && at >= window_start) ++run.chart_draws;
    });
    run.usage = stop_process(monitor);
    close(output);
    if (!recording.empty()) remove_recording(recording);
    return run;
}

Run run_bare(int domain) {
    Run run;
    const double start = monotonic_ms();
    const pid_t child = start_child([&] { run_bare_subscriber(domain); });
    run.cpu_percent = cpu_percent_over_window(child, start, nullptr, [](const std::string &) {});
    run.usage = stop_process(child);
    return run;
}

void print_delays(const char *which, const std::vector<double> &delays) {
    printf("  display delay, %s sample, over %zu draws: median %.1f ms, p95 %.1f ms, max %.1f ms\n", which,
           delays.size(), median(delays), percentile(delays, 0.95), maximum(delays));
}

void print_delays(const Run &run) {
    print_delays("newest", run.newest_delays_ms);
    print_delays("oldest", run.oldest_delays_ms);
}

}  // namespace

int main(int argc, char **argv) {
    const std::string monitor = argc > 1 ? argv[1] : MONITOR_EXE;
    const int domain = 100 + getpid() % 100;
    const int participants = PROCESSES * PARTICIPANTS_EACH;
    const std::string dir = configure_monitor_run("bench_statistics", domain, participants + 20);
    if (!has_bench_probe(monitor)) return 1;
    printf("domain %d on loopback; %d participants with the agent at 1 Hz in %d processes; %s\n", domain,
           participants, PROCESSES, monitor.c_str());
    printf("%ld cores, shared with the helpers and whatever else runs on this machine; CPU %% is of one core,\n"
           "over %d s after %d s of discovery\n",
           sysconf(_SC_NPROCESSORS_ONLN), WINDOW_S, SETTLE_S);
    printf("display delay: from the monitor's listener call for a statistics sample (the sample converted\n"
           "and applied to its record) to the end of the next draw of the entity tree: the idle queue, the\n"
           "tree store update, the wait for the next frame and the draw. Per draw, two figures: the newest\n"
           "sample since the previous draw (close to the delay of a sample that makes the draw) and the\n"
           "oldest (samples of rows that are not on screen cause no draw and wait for the next one, so\n"
           "this one approaches the 1 s statistics period)\n");
    printf("the bare subscriber leaves out discovery readers, records, validation and the window\n\n");
    fflush(stdout);

    const std::vector<pid_t> helpers = start_ready_helpers(std::vector<std::vector<std::string>>(
        PROCESSES, {AGENT_PARTICIPANTS_EXE, std::to_string(domain), std::to_string(PARTICIPANTS_EACH)}));
    if (helpers.empty()) return 1;
    sleep(SETTLE_S);  // the helpers discover each other first; they never go quiet (statistics every second)
    std::vector<double> bare_cpu, monitor_cpu, chart_cpu, chart_extra, recording_cpu;
    Run all_runs;
    const std::string recording = dir + "/recording.db";
    for (int round = 0; round < bench_rounds(DEFAULT_ROUNDS); ++round) {
        Run bare, watched, charted, recorded;
        // The four runs in a rotating order, so that no kind always runs first.
        for (int slot = 0; slot < 4; ++slot) {
            switch ((round + slot) % 4) {
            case 0: bare = run_bare(domain); break;
            case 1: watched = run_monitor(monitor, false); break;
            case 2: charted = run_monitor(monitor, true); break;
            case 3: recorded = run_monitor(monitor, false, recording); break;
            }
        }
        printf("round %d: bare subscriber %5.1f %% cpu, peak rss %.1f MiB; monitor %5.1f %% cpu, peak rss %.1f MiB;"
               " monitor with a chart %5.1f %% cpu (%d chart draws in %d s), peak rss %.1f MiB\n",
               round + 1, bare.cpu_percent, bare.usage.peak_rss_kb / 1024.0, watched.cpu_percent,
               watched.usage.peak_rss_kb / 1024.0, charted.cpu_percent, charted.chart_draws, WINDOW_S,
               charted.usage.peak_rss_kb / 1024.0);
        print_delays(watched);
        printf("  monitor recording %5.1f %% cpu, peak rss %.1f MiB\n", recorded.cpu_percent,
               recorded.usage.peak_rss_kb / 1024.0);
        fflush(stdout);
        recording_cpu.push_back(recorded.cpu_percent);
        bare_cpu.push_back(bare.cpu_percent);
        monitor_cpu.push_back(watched.cpu_percent);
        chart_cpu.push_back(charted.cpu_percent);
        chart_extra.push_back(charted.cpu_percent - watched.cpu_percent);
        for (auto delays : {&Run::oldest_delays_ms, &Run::newest_delays_ms})
            (all_runs.*delays).insert((all_runs.*delays).end(), (watched.*delays).begin(), (watched.*delays).end());
    }
    printf("median cpu: monitor %.1f %% vs bare subscriber %.1f %% (ratio %.1f)\n", median(monitor_cpu),
           median(bare_cpu), median(monitor_cpu) / median(bare_cpu));
    printf("median cpu with a writer's charts on screen: %.1f %%; median of the rounds' differences: %+.1f %% of one"
           " core\n",
           median(chart_cpu), median(chart_extra));
    printf("median cpu: monitor recording %.1f %% vs monitor %.1f %% (%+.1f %%)\n", median(recording_cpu),
           median(monitor_cpu), 100.0 * (median(recording_cpu) / median(monitor_cpu) - 1));
    print_delays(all_runs);
    for (pid_t helper : helpers) stop_process(helper);
    std::system(("rm -rf " + dir).c_str());
    return 0;
}
