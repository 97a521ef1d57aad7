// ROS 2 node lists in the window: 100 participants on 4 hosts, each with 5 nodes, each node with
// 4 writers (rt/rosout, rt/parameter_events, a chatter topic, a get_parameters reply) and 3
// readers (rt/parameter_events, another node's chatter, a get_parameters request), all injected
// as discovery samples into the real monitor on the in-process transport, with the real window
// under a display, settled and drawn. Then, while the GTK main loop runs, a thread injects the
// 100 node lists (500 nodes) as the network would deliver them, then four rounds of updates:
// every participant republishes its list with one node left out, then with it back, so that
// the node's writers and readers move between its row and the participant's.
//
// The stall is the longest gap between ticks of a 1 ms timeout at the default priority (that of
// input events): how long a click or a key waited for the main loop, whatever held it (the
// adaptor's drain, the tree store, a redraw, the topics' verdicts). Each phase runs the loop for
// the same fixed time. The baseline does the same in every step (domain, window, phases, drain
// loop, the lists built) but injects no node list. Each side runs in a fresh process, alternating
// over rounds; RSS is read after malloc_trim. Memory per node = (RSS with lists - RSS baseline)
// / 500, also given from each side's growth over its phases.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <norvadds/dds.h>
#include <norvadds/testing.h>

#include "bench_processes.h"
#include "bench_setup.h"
#include "bench_window.h"
#include "node_list_bytes.h"
#include "orrery_config.h"
#include "orrery_logger.h"
#include "orrery_monitor.h"
#include "ui.h"

namespace {

const int HOSTS = 4;
const int PARTICIPANTS = 100;
const int NODES = 5;  // per participant
const int NODE_TOTAL = PARTICIPANTS * NODES;
const int PHASE_MS = 1000;
const int SETTLE_MS = 1500;
const char *const PHASES[] = {"lists", "drop", "back", "drop", "back"};

// A participant: its host in bytes 0-3, its index in the rest of the prefix.
DDS_EntityKey_t participant_key(int participant) {
    DDS_EntityKey_t key{};
    key.value[0] = 10;
    key.value[3] = static_cast<uint8_t>(1 + participant % HOSTS);
    key.value[10] = static_cast<uint8_t>(participant >> 8);
    key.value[11] = static_cast<uint8_t>(participant);
    return key;
}

// A writer (kind 0x03) or reader (kind 0x04) of the participant's node, in the monitor's form.
DDS_EntityKey_t endpoint_key(int participant, int node, int index, uint8_t kind) {
    DDS_EntityKey_t key = participant_key(participant);
    key.value[13] = static_cast<uint8_t>(node);
    key.value[14] = static_cast<uint8_t>(index);
    key.value[15] = kind;
    return key;
}

const uint8_t WRITER = 0x03, READER = 0x04;

struct Endpoint {
    std::string topic, type;
};

std::string node_namespace(int participant) { return "/robot_" + std::to_string(participant); }
std::string node_name(int node) { return "node_" + std::to_string(node); }

// The ROS-named endpoints of a node, as ROS 2 puts them on DDS.
std::vector<Endpoint> node_writers(int participant, int node) {
    const std::string full = node_namespace(participant) + "/" + node_name(node);
    return {{"rt/rosout", "rcl_interfaces::msg::dds_::Log_"},
            {"rt/parameter_events", "rcl_interfaces::msg::dds_::ParameterEvent_"},
            {"rt" + node_namespace(participant) + "/chatter_" + std::to_string(node), "std_msgs::msg::dds_::String_"},
            {"rr" + full + "/get_parametersReply", "rcl_interfaces::srv::dds_::GetParameters_Response_"}};
}

std::vector<Endpoint> node_readers(int participant, int node) {
    const std::string full = node_namespace(participant) + "/" + node_name(node);
    return {{"rt/parameter_events", "rcl_interfaces::msg::dds_::ParameterEvent_"},
            {"rt" + node_namespace(participant) + "/chatter_" + std::to_string((node + 1) % NODES),
             "std_msgs::msg::dds_::String_"},
            {"rq" + full + "/get_parametersRequest", "rcl_interfaces::srv::dds_::GetParameters_Request_"}};
}

template <typename Sample>
void inject_endpoint(const char *reader, const DDS_EntityKey_t &key, const Endpoint &endpoint) {
    Sample sample{};
    snprintf(sample.topic_name, sizeof sample.topic_name, "%s", endpoint.topic.c_str());
    snprintf(sample.type_name, sizeof sample.type_name, "%s", endpoint.type.c_str());
    DDS_EntityKey_t wire = key;
    reverse_entity_id(&wire);
    norvadds_testing_inject(reader, &sample, wire.value);
}

void inject_domain() {
    for (int p = 0; p < PARTICIPANTS; ++p) {
        dds_ParticipantBuiltinTopicData participant{};
        const char user_data[] = "enclave=/;";
        memcpy(participant.user_data.value, user_data, sizeof user_data - 1);
        participant.user_data.size = sizeof user_data - 1;
        norvadds_testing_inject(dds_BUILTIN_PARTICIPANT_READER, &participant, participant_key(p).value);
        for (int n = 0; n < NODES; ++n) {
            const std::vector<Endpoint> writers = node_writers(p, n), readers = node_readers(p, n);
            for (int w = 0; w < static_cast<int>(writers.size()); ++w)
                inject_endpoint<dds_PublicationBuiltinTopicData>(dds_BUILTIN_PUBLICATIONS_READER,
                                                                 endpoint_key(p, n, w, WRITER), writers[w]);
            for (int r = 0; r < static_cast<int>(readers.size()); ++r)
                inject_endpoint<dds_SubscriptionBuiltinTopicData>(dds_BUILTIN_SUBSCRIPTIONS_READER,
                                                                  endpoint_key(p, n, r, READER), readers[r]);
        }
    }
}

RosNode node_of(int participant, int node) {
    RosNode listed{node_namespace(participant), node_name(node), {}, {}};
    for (int w = 0; w < static_cast<int>(node_writers(participant, node).size()); ++w)
        listed.writers.push_back(gid_of(endpoint_key(participant, node, w, WRITER)));
    for (int r = 0; r < static_cast<int>(node_readers(participant, node).size()); ++r)
        listed.readers.push_back(gid_of(endpoint_key(participant, node, r, READER)));
    return listed;
}

// Every participant's list for the phase: all its nodes, or all but one ("drop"; a different
// one each time).
std::vector<std::vector<uint8_t>> node_lists(const std::string &phase, int phase_index) {
    std::vector<std::vector<uint8_t>> lists;
    for (int p = 0; p < PARTICIPANTS; ++p) {
        std::vector<RosNode> nodes;
        for (int n = 0; n < NODES; ++n)
            if (phase != "drop" || n != (p + phase_index) % NODES) nodes.push_back(node_of(p, n));
        lists.push_back(node_list_bytes(participant_key(p), nodes));
    }
    return lists;
}

void inject_node_lists(std::vector<std::vector<uint8_t>> &lists) {
    for (int p = 0; p < PARTICIPANTS; ++p) {
        dds_SerializedSample sample{static_cast<uint32_t>(lists[p].size()), lists[p].data()};
        norvadds_testing_inject(dds_ROS_DISCOVERY_INFO_READER, &sample, participant_key(p).value);
    }
}

gboolean note_drawn(GtkWidget *, cairo_t *, gpointer drawn) {
    static_cast<std::atomic<bool> *>(drawn)->store(true);
    return FALSE;
}

// Runs the main loop until everything queued before has run (the adaptor's drain included: an
// idle of lower priority waits for it) and the view has drawn after that.
void run_until_drawn(GtkWidget *view) {
    std::atomic<bool> idle{false}, drawn{false};
    g_idle_add_full(G_PRIORITY_LOW, set_flag, &idle, nullptr);
    iterate_until(idle);
    const gulong handler = g_signal_connect_after(view, "draw", G_CALLBACK(note_drawn), &drawn);
    gtk_widget_queue_draw(view);
    iterate_until(drawn);
    g_signal_handler_disconnect(view, handler);
}

struct PhaseFigures {
    double drain_ms;  // from the first list injected until drained and drawn
    std::vector<double> gaps_ms;
};

// One phase: a thread injects the lists (none for the baseline) while the main loop runs, for
// PHASE_MS at least and until the window has drained and drawn what came.
PhaseFigures run_phase(GtkWidget *view, std::vector<std::vector<uint8_t>> lists, bool inject) {
    StallTicks ticks;
    const gint64 start_us = g_get_monotonic_time();
    std::atomic<bool> injected{false};
    std::thread injector([&] {
        if (inject) inject_node_lists(lists);
        norvadds_testing_flush();
        injected.store(true);
    });
    iterate_until(injected);
    injector.join();
    run_until_drawn(view);
    PhaseFigures figures{(g_get_monotonic_time() - start_us) / 1000.0, {}};
    run_for(start_us + PHASE_MS * 1000);
    figures.gaps_ms = ticks.stop();
    return figures;
}

// One side, in this process; prints a line per phase (with the RSS after it), one of all its
// gaps, then its RSS before and after the phases.
int run_side(bool with_lists) {
    const std::string folder = "/tmp/vodazada-bench-ros-nodes." + std::to_string(getpid());
    UI *ui = start_inprocess_window(folder.c_str());
    if (ui == nullptr) return 1;
    GtkWidget *view = GTK_WIDGET(gtk_builder_get_object(ui->builder, "entity_tree"));

    inject_domain();
    norvadds_testing_flush();
    run_until_drawn(view);
    run_for(g_get_monotonic_time() + SETTLE_MS * 1000);
    const long before_kb = trimmed_rss_kb();
    std::vector<double> all_gaps;
    int index = 0;
    for (const char *phase : PHASES) {
        PhaseFigures figures = run_phase(view, node_lists(phase, index++), with_lists);
        printf("phase %s %.2f %.2f %ld\n", phase, figures.drain_ms, maximum(figures.gaps_ms), trimmed_rss_kb());
        all_gaps.insert(all_gaps.end(), figures.gaps_ms.begin(), figures.gaps_ms.end());
    }
    printf("gaps %.3f %.3f %.3f %.2f\n", median(all_gaps), percentile(all_gaps, 0.99), percentile(all_gaps, 0.999),
           maximum(all_gaps));
    printf("rss %ld %ld\n", before_kb, trimmed_rss_kb());
    fflush(stdout);
    // The process ends here: tearing the window and the records down is not measured.
    _exit(0);
}

// The monitor alone, without a window (no listener), the same domain and the same phases, each
// phase's lists injected and handled; prints its RSS before and after the phases.
int run_headless_side(bool with_lists) {
    const std::string folder = "/tmp/vodazada-bench-ros-nodes." + std::to_string(getpid());
    configure_inprocess_monitor(folder.c_str());
    if (!orrery_config_init() || !orrery_logger_init()) return 1;
    orrery_monitor_init(nullptr);
    if (orrery_monitor_get_instance() == nullptr) return 1;
    inject_domain();
    norvadds_testing_flush();
    const long before_kb = trimmed_rss_kb();
    int index = 0;
    for (const char *phase : PHASES) {
        std::vector<std::vector<uint8_t>> lists = node_lists(phase, index++);
        if (with_lists) inject_node_lists(lists);
        norvadds_testing_flush();
    }
    printf("rss %ld %ld\n", before_kb, trimmed_rss_kb());
    fflush(stdout);
    _exit(0);
}

struct SideFigures {
    std::vector<std::string> phases;
    std::vector<double> drain_ms, phase_max_ms;
    std::vector<long> phase_rss_kb;
    double p50_ms = 0, p99_ms = 0, p999_ms = 0, max_ms = 0;
    long before_kb = 0, after_kb = 0;
};

bool parse_line(const std::string &line, SideFigures *side) {
    char phase[16];
    double drain = 0, gap = 0;
    long rss_kb = 0;
    if (sscanf(line.c_str(), "phase %15s %lf %lf %ld", phase, &drain, &gap, &rss_kb) == 4) {
        side->phases.push_back(phase);
        side->drain_ms.push_back(drain);
        side->phase_max_ms.push_back(gap);
        side->phase_rss_kb.push_back(rss_kb);
        return false;
    }
    sscanf(line.c_str(), "gaps %lf %lf %lf %lf", &side->p50_ms, &side->p99_ms, &side->p999_ms, &side->max_ms);
    return sscanf(line.c_str(), "rss %ld %ld", &side->before_kb, &side->after_kb) == 2;
}

// Runs one side in a fresh process of this program and reads its figures.
bool measure_side(bool with_lists, SideFigures *side, bool headless = false) {
    int output = -1;
    const pid_t child = start_process(
        {"/proc/self/exe", headless ? "--headless-side" : "--side", with_lists ? "lists" : "baseline"}, &output);
    if (child < 0) return false;
    LineReader lines(output);
    std::string line;
    bool complete = false;
    while (!complete && lines.next(&line, 120000)) complete = parse_line(line, side);
    close(output);
    wait_process(child);
    return complete;
}

double memory_per_node_kb(long lists_kb, long baseline_kb) {
    return static_cast<double>(lists_kb - baseline_kb) / NODE_TOTAL;
}

void print_round(int round, const SideFigures &lists, const SideFigures &baseline) {
    printf("round %d: max stall %.1f / %.1f ms, p99 %.2f / %.2f ms; per phase (drain ms, max gap ms):", round + 1,
           lists.max_ms, baseline.max_ms, lists.p99_ms, baseline.p99_ms);
    for (size_t i = 0; i < lists.phases.size() && i < baseline.phases.size(); ++i)
        printf(" %s %.0f/%.1f|%.0f/%.1f", lists.phases[i].c_str(), lists.drain_ms[i], lists.phase_max_ms[i],
               baseline.drain_ms[i], baseline.phase_max_ms[i]);
    printf("\n         RSS before/after %ld/%ld KB with lists, %ld/%ld KB baseline: %.2f KB per node (%.2f from "
           "growth); RSS after each phase (KB):",
           lists.before_kb, lists.after_kb, baseline.before_kb, baseline.after_kb,
           memory_per_node_kb(lists.after_kb, baseline.after_kb),
           memory_per_node_kb(lists.after_kb - lists.before_kb, baseline.after_kb - baseline.before_kb));
    for (size_t i = 0; i < lists.phase_rss_kb.size() && i < baseline.phase_rss_kb.size(); ++i)
        printf(" %ld/%ld", lists.phase_rss_kb[i], baseline.phase_rss_kb[i]);
    printf("\n");
}

void print_side(const char *name, const std::vector<SideFigures> &rounds) {
    std::vector<double> max, p50, p99, p999, drain;
    for (const SideFigures &side : rounds) {
        max.push_back(side.max_ms);
        p50.push_back(side.p50_ms);
        p99.push_back(side.p99_ms);
        p999.push_back(side.p999_ms);
        drain.push_back(maximum(side.drain_ms));
    }
    printf("%-12s %12.1f %14.1f %9.2f %9.2f %9.2f %16.0f\n", name, maximum(max), median(max), median(p50), median(p99),
           median(p999), median(drain));
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 3 && strcmp(argv[1], "--side") == 0) return run_side(strcmp(argv[2], "lists") == 0);
    if (argc == 3 && strcmp(argv[1], "--headless-side") == 0) return run_headless_side(strcmp(argv[2], "lists") == 0);

    const int rounds = bench_rounds(5);
    std::vector<SideFigures> with_lists, baseline;
    for (int round = 0; round < rounds; ++round) {
        for (bool lists : {round % 2 == 0, round % 2 != 0}) {
            SideFigures side;
            if (!measure_side(lists, &side)) {
                fprintf(stderr, "bench_ros_nodes: the %s side failed (a display is needed)\n",
                        lists ? "lists" : "baseline");
                return 1;
            }
            (lists ? with_lists : baseline).push_back(side);
        }
        print_round(round, with_lists.back(), baseline.back());
    }
    printf("\nROS 2 node lists: %d participants on %d hosts, %d nodes each (%d nodes), 4 writers and 3 readers per\n"
           "node; the lists injected, then 4 rounds of every list with one node left out and back, each phase\n"
           "%d ms of main loop at least; %d rounds, each side in a fresh process\n",
           PARTICIPANTS, HOSTS, NODES, NODE_TOTAL, PHASE_MS, rounds);
    printf("stall: gap between ticks of a 1 ms timeout at input events' priority (1 ms when nothing held the loop)\n");
    printf("the baseline leaves out: the node lists (decoding, the records' nodes, the endpoints' node names, the\n"
           "node rows and the endpoint rows moving); the same domain, window, phases and drain loop\n");
    printf("%-12s %12s %14s %9s %9s %9s %16s\n", "side", "max stall ms", "median max ms", "p50 ms", "p99 ms",
           "p99.9 ms", "longest drain ms");
    print_side("node lists", with_lists);
    print_side("baseline", baseline);
    std::vector<double> per_node, per_node_growth;
    for (size_t round = 0; round < with_lists.size(); ++round) {
        per_node.push_back(memory_per_node_kb(with_lists[round].after_kb, baseline[round].after_kb));
        per_node_growth.push_back(memory_per_node_kb(with_lists[round].after_kb - with_lists[round].before_kb,
                                                     baseline[round].after_kb - baseline[round].before_kb));
    }
    printf("memory per node: %.2f KB (median of (RSS with lists - RSS baseline) / %d); %.2f KB from each side's\n"
           "growth over its phases\n",
           median(per_node), NODE_TOTAL, median(per_node_growth));

    // The monitor alone: its records' share of a node, without the window's rows.
    std::vector<double> headless_per_node;
    for (int round = 0; round < rounds; ++round) {
        SideFigures lists, none;
        for (bool with : {round % 2 == 0, round % 2 != 0})
            if (!measure_side(with, with ? &lists : &none, true)) {
                fprintf(stderr, "bench_ros_nodes: the headless %s side failed\n", with ? "lists" : "baseline");
                return 1;
            }
        headless_per_node.push_back(memory_per_node_kb(lists.after_kb - lists.before_kb, none.after_kb - none.before_kb));
    }
    printf("memory per node of the monitor alone (no window; same domain, lists and phases, baseline without the\n"
           "lists): %.2f KB (median of each side's growth over its phases / %d)\n",
           median(headless_per_node), NODE_TOTAL);
    return 0;
}
