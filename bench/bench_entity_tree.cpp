// The entity tree under a large domain: 200 participants on 20 hosts with 5,000 writers and
// 5,000 readers. The adaptor's listener functions are called with the records, as the monitor
// would, and the main loop runs their idle callbacks until the view has drawn the result.
// Prints the time to build the tree (and the Topics view beside it) and to apply one round of
// statistics to every record, beside the bare floor: plain inserts and sets of the same rows into the same window's store,
// every host and participant row expanded, the view realized and drawn the same way. Both run
// in this process, interleaved over several rounds (which goes first alternates), each in a
// fresh window. Then the time the search entry takes to filter both views by a topic name, and
// to show everything again once cleared.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bounded_text.h"
#include "entity_rows.h"
#include "bench_processes.h"
#include "bench_setup.h"
#include "orrery_config.h"
#include "orrery_logger.h"
#include "orrery_monitor.h"
#include "record_lock.h"
#include "ui.h"
#include "ui_adaptor.h"
#include "ui_resources.h"

namespace {

// Participant p sits on host p % HOSTS. Endpoint i belongs to participant i % PARTICIPANTS, which
// puts it on host i % HOSTS.
const int HOSTS = 20;
const int PARTICIPANTS = 200;
const int ENDPOINTS = 10000;  // half writers, half readers
const int TOPICS = 500;

// The same pointers are inserted into the monitor's registries. The vectors keep index order, so
// BareStore can find a record's row by its position.
struct Domain {
    std::vector<DomainParticipantInfo *> participants;
    std::vector<DataWriterInfo *> writers;
    std::vector<DataReaderInfo *> readers;
};

// Each round registers records of its own (a record belongs to one entity tree), told apart by
// the round in their keys.
DDS_EntityKey_t participant_key(int index, int round) {
    // Byte 3 takes index % HOSTS, byte 4 the round, and bytes 10 and 11 the index. For example,
    // participant 57 in round 2 gets bytes 3, 4, 10 and 11 of 17, 2, 0 and 57.
    DDS_EntityKey_t key{};
    key.value[0] = 10;
    key.value[3] = static_cast<uint8_t>(index % HOSTS);
    key.value[4] = static_cast<uint8_t>(round);
    key.value[10] = static_cast<uint8_t>(index >> 8);
    key.value[11] = static_cast<uint8_t>(index);
    return key;
}

// Endpoint index i hangs under participant i % PARTICIPANTS of the same round. For example, i =
// 4203 is a reader under participant 3, with bytes 12 to 14 of 0, 16 and 107 and byte 15 of 0x07.
DDS_EntityKey_t endpoint_key(int index, bool writer, int round) {
    DDS_EntityKey_t key = participant_key(index % PARTICIPANTS, round);
    key.value[12] = static_cast<uint8_t>(index >> 16);
    key.value[13] = static_cast<uint8_t>(index >> 8);
    key.value[14] = static_cast<uint8_t>(index);
    key.value[15] = writer ? 0x02 : 0x07;
    return key;
}

// TOPICS is even, so a topic number has the same parity as its endpoints: even topics hold only
// writers, and odd topics only readers.
std::string topic_of(int index) { return "bench/topic_" + std::to_string(index % TOPICS); }
// 37 and 500 share no factor. The 20 endpoints of a topic (t, t + 500, ..., t + 9500) step through
// types by 19 mod 37, so they carry 20 different type names.
std::string type_of(int index) { return "bench::Type" + std::to_string(index % 37); }

template <typename Endpoint>
Endpoint *make_endpoint(int index, bool writer, int round) {
    DDS_EntityKey_t key = endpoint_key(index, writer, round);
    // The record is created on the heap. The caller passes it to the monitor's registries and to
    // the Domain.
    auto *endpoint = new Endpoint(&key, true);
    copy_entity_name(endpoint->topic_name, topic_of(index).c_str());
    copy_entity_name(endpoint->type_name, type_of(index).c_str());
    return endpoint;
}

// Every record registered with the monitor, as discovery leaves them.
Domain register_domain(orrery_monitor *monitor, int round) {
    // The lock is held across all 10,200 inserts, so the whole round's registration happens under
    // a single lock.
    RecordLock lock;
    Domain domain;
    for (int p = 0; p < PARTICIPANTS; ++p) {
        DDS_EntityKey_t key = participant_key(p, round);
        auto *participant = new DomainParticipantInfo(&key, true);
        dds_ParticipantBuiltinTopicData sample{};
        const char user_data[] = "name=bench;namespace=/load/;";
        memcpy(sample.user_data.value, user_data, sizeof user_data - 1);
        sample.user_data.size = sizeof user_data - 1;
        // The participant record takes its data from a discovery sample whose user data is the
        // same for every participant.
        participant->update(&sample);
        monitor->participants.insert(participant);
        domain.participants.push_back(participant);
    }
    for (int i = 0; i < ENDPOINTS; ++i) {
        if (i % 2 == 0) {
            domain.writers.push_back(make_endpoint<DataWriterInfo>(i, true, round));
            monitor->writers.insert(domain.writers.back());
        } else {
            domain.readers.push_back(make_endpoint<DataReaderInfo>(i, false, round));
            monitor->readers.insert(domain.readers.back());
        }
    }
    return domain;
}

// Only the record fields are written here, and nothing is notified. measure_tree sends the
// stat-changed calls itself, and BareStore reads the change member of each pair.
void set_statistics(Domain &domain) {
    RecordLock lock;
    for (DomainParticipantInfo *participant : domain.participants) {
        participant->statistics.sent_sample_count = {2500, 250};
        participant->statistics.sent_sample_bytes = {160000, 16000};
        participant->statistics.recv_sample_count = {2500, 250};
        participant->statistics.recv_sample_bytes = {160000, 16000};
    }
    for (DataWriterInfo *writer : domain.writers) {
        writer->statistics.sent_sample_count = {100, 10};
        writer->statistics.sent_sample_bytes = {6400, 640};
    }
    for (DataReaderInfo *reader : domain.readers) {
        reader->statistics.recv_sample_count = {100, 10};
        reader->statistics.recv_sample_bytes = {6400, 640};
    }
}

// The loop never blocks: it handles pending events until none is left.
void run_until_idle() {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// Returning FALSE lets the draw go on to any other handlers.
gboolean note_drawn(GtkWidget *, cairo_t *, gpointer drawn) {
    *static_cast<bool *>(drawn) = true;
    return FALSE;
}

// Runs the main loop until it is idle and the view has drawn itself after that.
void run_until_drawn(GtkWidget *view) {
    run_until_idle();
    bool drawn = false;
    // The handler is connected after the default one, so the flag is set only once the view's own
    // drawing has run. It is disconnected before returning, because drawn is a local.
    const gulong handler = g_signal_connect_after(view, "draw", G_CALLBACK(note_drawn), &drawn);
    // Forcing a redraw means the loop ends even when the step changed nothing visible.
    // gtk_main_iteration blocks until the next event.
    gtk_widget_queue_draw(view);
    while (!drawn) gtk_main_iteration();
    g_signal_handler_disconnect(view, handler);
    run_until_idle();
}

template <typename Step>
double timed_ms(GtkWidget *view, Step step) {
    // The figure covers the step itself and all main-loop work up to the next completed draw.
    auto start = std::chrono::steady_clock::now();
    step();
    run_until_drawn(view);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

GtkWidget *entity_tree_view(GtkBuilder *builder) { return GTK_WIDGET(gtk_builder_get_object(builder, "entity_tree")); }

// The same rows, written straight into the store of a window of its own, then every row
// expanded at once.
class BareStore {
public:
    BareStore() {
        // Each BareStore builds a window from the same builder string, so its view has the same
        // columns and models as the UI's.
        builder_ = gtk_builder_new_from_string(BUILDER_STRING, -1);
        store_ = GTK_TREE_STORE(gtk_builder_get_object(builder_, "entity_tree_store"));
        // The sort column and filter column are set on the builder's models, so bare rows pass
        // through a sorted and filtered model like the tree's rows.
        gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(gtk_builder_get_object(builder_, "entity_tree_sort")),
                                             COL_TYPE, GTK_SORT_ASCENDING);
        gtk_tree_model_filter_set_visible_column(
            GTK_TREE_MODEL_FILTER(gtk_builder_get_object(builder_, "entity_tree_filter")), COL_VISIBLE);
    }
    GtkWidget *view() const { return entity_tree_view(builder_); }

    ~BareStore() {
        // Destroying the window frees the view and its models. The builder reference is dropped
        // afterwards.
        gtk_widget_destroy(GTK_WIDGET(gtk_builder_get_object(builder_, "window")));
        g_object_unref(builder_);
    }

    // Host rows are top-level rows named 10.0.0.h, and participant p goes under host p % HOSTS.
    // Writer w takes row 2w and reader r takes row 2r + 1, so a row index equals the endpoint
    // index from register_domain. For example, reader 2101 goes to row 4203 under participant 3,
    // which matches endpoint_key.
    void build(const Domain &domain) {
        GtkTreeIter hosts[HOSTS];
        for (int h = 0; h < HOSTS; ++h) {
            std::string host = "10.0.0." + std::to_string(h);
            gtk_tree_store_insert_with_values(store_, &hosts[h], nullptr, -1, COL_ENTITY, host.c_str(), COL_VISIBLE,
                                              TRUE, -1);
        }
        for (int p = 0; p < PARTICIPANTS; ++p)
            gtk_tree_store_insert_with_values(store_, &participant_rows_[p], &hosts[p % HOSTS], -1, COL_ENTITY_ID,
                                              key_text(domain.participants[p]).c_str(), COL_ENTITY,
                                              domain.participants[p]->name.c_str(), COL_VISIBLE, TRUE, COL_INFO_PTR,
                                              domain.participants[p], COL_FOREGROUND, "black", -1);
        for (size_t w = 0; w < domain.writers.size(); ++w) insert_endpoint(domain.writers[w], "DataWriter", 2 * w);
        for (size_t r = 0; r < domain.readers.size(); ++r) insert_endpoint(domain.readers[r], "DataReader", 2 * r + 1);
        // Every row is expanded once, after all inserts, instead of opening each row as it
        // arrives.
        gtk_tree_view_expand_all(GTK_TREE_VIEW(view()));
    }

    // Participants fill both the sent and received columns, writers only the sent pair, and
    // readers only the received pair. Each pair shows the change member of the statistics.
    void apply_statistics(const Domain &domain) {
        for (int p = 0; p < PARTICIPANTS; ++p) {
            const auto &stat = domain.participants[p]->statistics;
            set_cells(&participant_rows_[p], COL_SCOUNT, stat.sent_sample_count.change, stat.sent_sample_bytes.change);
            set_cells(&participant_rows_[p], COL_RCOUNT, stat.recv_sample_count.change, stat.recv_sample_bytes.change);
        }
        for (size_t w = 0; w < domain.writers.size(); ++w) {
            const auto &stat = domain.writers[w]->statistics;
            set_cells(&endpoint_rows_[2 * w], COL_SCOUNT, stat.sent_sample_count.change, stat.sent_sample_bytes.change);
        }
        for (size_t r = 0; r < domain.readers.size(); ++r) {
            const auto &stat = domain.readers[r]->statistics;
            set_cells(&endpoint_rows_[2 * r + 1], COL_RCOUNT, stat.recv_sample_count.change,
                      stat.recv_sample_bytes.change);
        }
    }

private:
    // The buffer has room for the text and its closing NUL.
    static std::string key_text(const EntityInfo *entity) {
        char text[ENTITY_KEY_TEXT_LENGTH + 1];
        entity_key_tostr(entity->get_entity_key(), text);
        return text;
    }

    template <typename Endpoint>
    void insert_endpoint(Endpoint *endpoint, const char *label, size_t index) {
        // A position of -1 appends the row at the end of its parent's children.
        gtk_tree_store_insert_with_values(store_, &endpoint_rows_[index], &participant_rows_[index % PARTICIPANTS], -1,
                                          COL_ENTITY_ID, key_text(endpoint).c_str(), COL_ENTITY, label, COL_TYPE,
                                          endpoint->type_name, COL_TOPIC, endpoint->topic_name, COL_STATUS, "",
                                          COL_VISIBLE, TRUE, COL_INFO_PTR, endpoint, COL_FOREGROUND, "black", -1);
    }

    // A count column and the bytes column after it.
    void set_cells(GtkTreeIter *row, int count_column, uint64_t count, uint64_t bytes) {
        std::string count_text = std::to_string(count), bytes_text = std::to_string(bytes);
        gtk_tree_store_set(store_, row, count_column, count_text.c_str(), count_column + 1, bytes_text.c_str(), -1);
    }

    GtkBuilder *builder_;
    GtkTreeStore *store_;
    // Iterators of a GtkTreeStore persist while rows are added, which lets apply_statistics reuse
    // the iterators that build saved.
    GtkTreeIter participant_rows_[PARTICIPANTS];
    GtkTreeIter endpoint_rows_[ENDPOINTS];
};

// Each vector gets one entry per round. The bare side fills only build_ms and statistics_ms.
struct Figures {
    std::vector<double> build_ms, statistics_ms, unchanged_ms, search_ms, cleared_ms;
};

// Types text into the search entry, as GTK reports it once typing pauses.
void search(GtkBuilder *builder, const char *text) {
    GObject *entry = gtk_builder_get_object(builder, "tree_search");
    gtk_entry_set_text(GTK_ENTRY(entry), text);
    // The signal is emitted directly, so the filter runs now and not after the search entry's
    // typing delay.
    g_signal_emit_by_name(entry, "search-changed");
}

// Each row shows the tree and bare medians and their ratio, then each round's pair rounded to
// whole milliseconds. It indexes bare_ms by the length of tree_ms, and main checks that the build
// lists match.
void print_phase(const char *phase, const std::vector<double> &tree_ms, const std::vector<double> &bare_ms) {
    printf("%-12s %10.1f %12.1f %8.2fx   rounds:", phase, median(tree_ms), median(bare_ms),
           median(tree_ms) / median(bare_ms));
    for (size_t round = 0; round < tree_ms.size(); ++round) printf(" %.0f/%.0f", tree_ms[round], bare_ms[round]);
    printf("\n");
}

void measure_bare(const Domain &domain, Figures *figures) {
    // The store is kept on the heap because it holds 10,200 GtkTreeIter. The draw before timing
    // keeps the window's first draw out of the build figure.
    auto *bare = new BareStore();
    run_until_drawn(bare->view());
    figures->build_ms.push_back(timed_ms(bare->view(), [&] { bare->build(domain); }));
    figures->statistics_ms.push_back(timed_ms(bare->view(), [&] { bare->apply_statistics(domain); }));
    delete bare;
    run_until_idle();
}

void measure_tree(Domain &domain, Figures *figures) {
    // If no UI exists, the round adds no tree figures. The size check in main then ends the
    // program with 1.
    UI *ui = UI::get_instance();
    if (ui == nullptr) return;
    GtkWidget *view = entity_tree_view(ui->builder);
    run_until_drawn(view);
    // Records are passed in the order participants, writers, readers. Each endpoint's participant
    // row therefore already exists when the endpoint arrives.
    figures->build_ms.push_back(timed_ms(view, [&] {
        for (DomainParticipantInfo *participant : domain.participants)
            ui_adaptor_on_participant_info_changed(participant);
        for (DataWriterInfo *writer : domain.writers) ui_adaptor_on_datawriter_info_changed(writer);
        for (DataReaderInfo *reader : domain.readers) ui_adaptor_on_datareader_info_changed(reader);
    }));
    figures->statistics_ms.push_back(timed_ms(view, [&] {
        for (DomainParticipantInfo *participant : domain.participants)
            ui_adaptor_on_participant_stat_changed(participant);
        for (DataWriterInfo *writer : domain.writers) ui_adaptor_on_datawriter_stat_changed(writer);
        for (DataReaderInfo *reader : domain.readers) ui_adaptor_on_datareader_stat_changed(reader);
    }));
    // Only writers and readers are sent again, with the values left as set_statistics made them.
    figures->unchanged_ms.push_back(timed_ms(view, [&] {
        for (DataWriterInfo *writer : domain.writers) ui_adaptor_on_datawriter_stat_changed(writer);
        for (DataReaderInfo *reader : domain.readers) ui_adaptor_on_datareader_stat_changed(reader);
    }));
    figures->search_ms.push_back(timed_ms(view, [&] { search(ui->builder, "TOPIC_42"); }));
    figures->cleared_ms.push_back(timed_ms(view, [&] { search(ui->builder, ""); }));
    GObject *window = gtk_builder_get_object(ui->builder, "window");
    // gtk_main_quit is disconnected from the window, so destroying the window does not end the
    // main loop for the rounds still to come.
    g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(gtk_main_quit), nullptr);
    gtk_widget_destroy(GTK_WIDGET(window));
    delete ui;
    run_until_idle();
}

// Rounds 0, 2 and 4 measure the tree first, and rounds 1 and 3 measure the bare store first.
const int ROUNDS = 5;

}  // namespace

int main() {
    configure_inprocess_monitor("/tmp/vodazada-bench-entity-tree");
    if (!orrery_config_init() || !orrery_logger_init() || !init_gtk()) return 1;
    css_load();
    // The monitor gets no listener. The tree learns of the records only from the adaptor calls in
    // measure_tree.
    orrery_monitor_init(nullptr);
    orrery_monitor *monitor = orrery_monitor_get_instance();
    if (monitor == nullptr) return 1;

    Figures tree, bare;
    for (int round = 0; round < ROUNDS; ++round) {
        // Each round registers another 10,200 records, told apart by the round byte in their keys.
        // The monitor's registries grow every round, because no round removes its records.
        Domain domain = register_domain(monitor, round);
        set_statistics(domain);
        if (round % 2 == 0) {
            measure_tree(domain, &tree);
            measure_bare(domain, &bare);
        } else {
            measure_bare(domain, &bare);
            measure_tree(domain, &tree);
        }
    }
    // A round in which measure_tree found no UI leaves the lists at different lengths. print_phase
    // would then pair the wrong rounds, so main stops here instead.
    if (tree.build_ms.size() != bare.build_ms.size()) return 1;

    printf("entity tree: %d participants on %d hosts, %d writers, %d readers; %d rounds, medians\n", PARTICIPANTS,
           HOSTS, ENDPOINTS / 2, ENDPOINTS / 2, ROUNDS);
    printf("both sides: the same window and columns, every host and participant row expanded, timed until\n"
           "the main loop is idle and the view has drawn\n");
    printf("the bare side leaves out: the adaptor's idle queue, the monitor's lock, finding rows by record,\n"
           "host grouping, names, colours and status of each row, visibility, opening rows one by one as they\n"
           "arrive (it expands all rows once at the end), the waiting list of endpoints without a participant\n"
           "row, and comparing cells before writing them\n");
    printf("%-12s %10s %12s %9s   rounds: tree/bare ms\n", "phase", "tree (ms)", "bare (ms)", "ratio");
    print_phase("build", tree.build_ms, bare.build_ms);
    print_phase("statistics", tree.statistics_ms, bare.statistics_ms);
    printf("%-12s %10.1f   (the same round again, no value changed)\n", "unchanged", median(tree.unchanged_ms));
    printf("%-12s %10.1f   (both views filtered by a topic name, the Topics view opened)\n", "search",
           median(tree.search_ms));
    printf("%-12s %10.1f   (the search cleared)\n", "cleared", median(tree.cleared_ms));

    // The monitor is shut down before the configuration and logger it was started after.
    orrery_monitor_shutdown();
    orrery_config_shutdown();
    orrery_logger_shutdown();
    return 0;
}
