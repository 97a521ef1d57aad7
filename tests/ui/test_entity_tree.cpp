// The entity tree: rows for hosts, participants, writers and readers, their visibility under
// the check buttons, status and colours, statistics cells, sorting, arrival order and texts
// from the network. First on a tree of its own fed with records put into a running monitor's
// registries, then through the whole program with samples injected.
#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>

#include "../monitor/monitor_fixture.h"
#include "bounded_text.h"
#include "entity_rows.h"
#include "entity_tree.h"
#include "record_lock.h"
#include "record_sweep.h"
#include "ui_fixture.h"
#include "ui_resources.h"

using namespace ui_test;
using namespace monitor_test;

namespace {

// Kind bytes passed to endpoint_key for an ordinary writer and reader. Other kind bytes below
// stand for built-in or keyless endpoints.
const uint8_t WRITER_KIND = 0x02;
const uint8_t READER_KIND = 0x07;

// A participant's key on host 10.0.0.<host>: the host's four bytes, then the index.
DDS_EntityKey_t participant_key(uint8_t host, uint8_t index) {
    DDS_EntityKey_t key{};
    key.value[0] = 10;
    key.value[3] = host;
    key.value[11] = index;
    return key;
}

// The buffer has one byte more than ENTITY_KEY_TEXT_LENGTH for the terminator. The text is what
// the tree puts in COL_ENTITY_ID.
std::string key_text(const DDS_EntityKey_t &key) {
    char text[ENTITY_KEY_TEXT_LENGTH + 1];
    entity_key_tostr(&key, text);
    return text;
}

// A depth-first search under parent (null: from the top) for the first row whose COL_ENTITY_ID
// equals entity_id. It works on the store or on the view's filtered model alike.
bool find_entity_row(GtkTreeModel *model, GtkTreeIter *parent, const std::string &entity_id, GtkTreeIter *out) {
    GtkTreeIter child;
    for (bool valid = gtk_tree_model_iter_children(model, &child, parent); valid;
         valid = gtk_tree_model_iter_next(model, &child)) {
        if (text_at(model, &child, COL_ENTITY_ID) == entity_id) {
            *out = child;
            return true;
        }
        if (find_entity_row(model, &child, entity_id, out)) return true;
    }
    return false;
}

// The message of the runtime error fn throws, or "" when it throws none.
std::string error_of(const std::function<void()> &fn) {
    try {
        fn();
    } catch (const std::runtime_error &error) {
        return error.what();
    }
    return "";
}

// Counts "row-changed" on a model while it exists.
class RowChanges {
public:
    // The swapped connection passes &count_ as the callback's first argument, and the unary +
    // turns the capture-less lambda into a plain function pointer. The model must outlive this
    // object, since the destructor disconnects from it.
    explicit RowChanges(GtkTreeModel *model) : model_(model) {
        handler_ = g_signal_connect_swapped(model, "row-changed", G_CALLBACK(+[](int *count) { ++*count; }), &count_);
    }
    ~RowChanges() { g_signal_handler_disconnect(model_, handler_); }
    int count() const { return count_; }

private:
    GtkTreeModel *model_;
    gulong handler_;
    int count_ = 0;
};

// What a tree shows, read back from its store and its view's sorted, filtered model.
class TreeReader {
public:
    // The builder is reached through a function because the fixture's builder is made in SetUp,
    // after this member has already been constructed.
    explicit TreeReader(std::function<GtkBuilder *()> builder) : builder_(std::move(builder)) {}
    // The store holds every row; the view's model sits on top of it and lists only the rows the
    // filter lets through, in sorted order.
    GtkTreeModel *store() const { return GTK_TREE_MODEL(gtk_builder_get_object(builder_(), "entity_tree_store")); }
    GtkTreeModel *view_model() const {
        return gtk_tree_view_get_model(GTK_TREE_VIEW(gtk_builder_get_object(builder_(), "entity_tree")));
    }
    bool has_row(const DDS_EntityKey_t &key) const {
        GtkTreeIter row;
        return find_entity_row(store(), nullptr, key_text(key), &row);
    }
    // A cell of the record's row as the view shows it, "<unset>" when empty.
    std::string cell(const DDS_EntityKey_t &key, EntityColumn column) const {
        GtkTreeIter row;
        if (!find_entity_row(store(), nullptr, key_text(key), &row)) return "<no row>";
        return entity_cell(builder_(), store(), &row, column);
    }
    // Whether the row passes the filter, that is, the view lists it.
    bool shown(const DDS_EntityKey_t &key) const {
        GtkTreeIter row;
        return find_entity_row(view_model(), nullptr, key_text(key), &row);
    }
    // The text of the row's parent (column 0), "<none>" for a top-level or missing row.
    std::string parent_label(const DDS_EntityKey_t &key) const {
        GtkTreeIter row, parent;
        if (!find_entity_row(store(), nullptr, key_text(key), &row) ||
            !gtk_tree_model_iter_parent(store(), &parent, &row))
            return "<none>";
        return text_at(store(), &parent, COL_ENTITY);
    }
    // Runs the main loop until idle, so that work the toggle queues is done before the test reads
    // the tree.
    void toggle(const char *id, bool active) const {
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(gtk_builder_get_object(builder_(), id)), active);
        run_until_idle();
    }
    GtkTreeView *tree_view() const { return GTK_TREE_VIEW(gtk_builder_get_object(builder_(), "entity_tree")); }
    // The path of the record's row in the view, or of the host row when key is null; null when
    // the view does not list it.
    GtkTreePath *view_path(const DDS_EntityKey_t *key, const std::string &host = "") const {
        GtkTreeModel *model = view_model();
        GtkTreeIter row;
        bool found = false;
        if (key != nullptr)
            found = find_entity_row(model, nullptr, key_text(*key), &row);
        else
            for (bool valid = gtk_tree_model_get_iter_first(model, &row); valid && !found;
                 valid = valid && !found && gtk_tree_model_iter_next(model, &row))
                found = text_at(model, &row, COL_ENTITY) == host;
        return found ? gtk_tree_model_get_path(model, &row) : nullptr;
    }
    // Whether the view shows the row open (key null: the host row).
    bool open(const DDS_EntityKey_t *key, const std::string &host = "") const {
        GtkTreePath *path = view_path(key, host);
        bool expanded = path != nullptr && gtk_tree_view_row_expanded(tree_view(), path);
        if (path != nullptr) gtk_tree_path_free(path);
        return expanded;
    }
    // Closes the row as a click on its expander does.
    void close(const DDS_EntityKey_t *key, const std::string &host = "") const {
        GtkTreePath *path = view_path(key, host);
        ASSERT_NE(path, nullptr);
        gtk_tree_view_collapse_row(tree_view(), path);
        gtk_tree_path_free(path);
        run_until_idle();
    }

private:
    std::function<GtkBuilder *()> builder_;
};

// --- A tree of its own, fed with records ---------------------------------------------------

class EntityTreeTest : public MonitorTest {
protected:
    // Each test gets a fresh layout and an empty TopicVerdicts. init_gtk fails when there is no
    // display.
    void SetUp() override {
        MonitorTest::SetUp();
        ASSERT_TRUE(init_gtk()) << "no display: run under Xvfb";
        builder = gtk_builder_new_from_string(BUILDER_STRING, -1);
        tree = std::make_unique<EntityTree>(builder, verdicts);
    }
    // Pending idle work runs first, so queued callbacks reach the tree before it is destroyed. The
    // tree goes before its window and builder, and the monitor last.
    void TearDown() override {
        run_until_idle();
        tree.reset();
        gtk_widget_destroy(GTK_WIDGET(gtk_builder_get_object(builder, "window")));
        g_object_unref(builder);
        MonitorTest::TearDown();
    }

    // A participant as its discovery sample leaves it (name from the user data, host address
    // from the key), registered with the monitor.
    DomainParticipantInfo *add_participant(const DDS_EntityKey_t &key, const char *user_data = "name=talker;",
                                           bool alive = true) {
        auto *participant = new DomainParticipantInfo(&key, alive);
        fill_from_discovery(participant, user_data);
        RecordLock lock;
        monitor()->participants.insert(participant);
        return participant;
    }
    // snprintf cuts the user data to the buffer and terminates it.
    static void fill_from_discovery(DomainParticipantInfo *participant, const char *user_data) {
        dds_ParticipantBuiltinTopicData sample{};
        snprintf(reinterpret_cast<char *>(sample.user_data.value), sizeof sample.user_data.value, "%s", user_data);
        sample.user_data.size = static_cast<uint32_t>(strlen(user_data));
        participant->update(&sample);
    }
    // Sets the topic and type names, then registers the endpoint in the writer or reader registry;
    // the overload chosen depends on the record's pointer type.
    template <typename Endpoint>
    Endpoint *add_endpoint(const DDS_EntityKey_t &key, const char *type = "demo::Chat", const char *topic = "chat",
                           bool alive = true) {
        auto *endpoint = new Endpoint(&key, alive);
        copy_entity_name(endpoint->topic_name, topic);
        copy_entity_name(endpoint->type_name, type);
        RecordLock lock;
        registry(endpoint).insert(endpoint);
        return endpoint;
    }
    EndpointRegistry<DataWriterInfo> &registry(DataWriterInfo *) { return monitor()->writers; }
    EndpointRegistry<DataReaderInfo> &registry(DataReaderInfo *) { return monitor()->readers; }

    // The tree's calls are made under RecordLock.
    template <typename Record>
    void update(Record *record) {
        RecordLock lock;
        tree->update(record);
    }
    template <typename Record>
    void update_stat(Record *record) {
        RecordLock lock;
        tree->update_stat(record);
    }

    GtkBuilder *builder = nullptr;
    TopicVerdicts verdicts;
    std::unique_ptr<EntityTree> tree;
    TreeReader view{[this] { return builder; }};
};

// Each case changes one spot in the real layout and expects the constructor to throw a message
// naming the lost object. Pointing the view at the store directly takes away the sort and the
// filter models. Either check button being gone gives the same message.
TEST(EntityTreeConstruction, NamesTheMissingObject) {
    ASSERT_TRUE(init_gtk()) << "no display: run under Xvfb";
    struct Case {
        const char *replaced;
        const char *by;
        const char *message;
    };
    const Case cases[] = {
        {"id=\"entity_tree\"", "id=\"renamed\"", "Cannot get entity tree"},
        {"<property name=\"model\">entity_tree_sort</property>",
         "<property name=\"model\">entity_tree_store</property>", "Cannot get entity tree model sort"},
        {"<property name=\"model\">entity_tree_filter</property>",
         "<property name=\"model\">entity_tree_store</property>", "Cannot get entity tree model filter"},
        {"id=\"entity_tree_column_entity_id\"", "id=\"renamed\"", "Cannot get EntityId column object"},
        {"id=\"entity_tree_column_topic\"", "id=\"renamed\"", "Cannot get name column object"},
        {"id=\"entity_tree_column_rsize\"", "id=\"renamed\"", "Cannot get counter column object"},
        {"id=\"cb_builtin\"", "id=\"renamed\"", "Cannot get check button object"},
        {"id=\"cb_show_disposed\"", "id=\"renamed\"", "Cannot get check button object"},
    };
    for (const Case &c : cases) {
        std::string layout = BUILDER_STRING;
        size_t at = layout.find(c.replaced);
        // Fails when the layout no longer holds the text to replace, since the case would
        // otherwise test nothing.
        ASSERT_NE(at, std::string::npos) << c.replaced;
        layout.replace(at, strlen(c.replaced), c.by);
        GtkBuilder *builder = gtk_builder_new_from_string(layout.c_str(), -1);
        EXPECT_EQ(error_of([&] { TopicVerdicts verdicts; EntityTree tree(builder, verdicts); }), c.message) << c.replaced;
        // The window is destroyed in every round, because each builder makes a window of its own.
        gtk_widget_destroy(GTK_WIDGET(gtk_builder_get_object(builder, "window")));
        g_object_unref(builder);
    }
}

// Hosts are top-level rows with no entity id, and participants sit below their host.
// "name=talker;namespace=/demo/" gives the label "Participant (/demo/talker)"; without a namespace
// the label holds the name alone.
TEST_F(EntityTreeTest, ParticipantsAreGroupedUnderTheirHost) {
    DDS_EntityKey_t first = participant_key(1, 1), second = participant_key(1, 2), elsewhere = participant_key(2, 1);
    update(add_participant(first, "name=talker;namespace=/demo/"));
    update(add_participant(second, "name=listener;"));
    update(add_participant(elsewhere));

    EXPECT_EQ(rows_of(view.store()), (std::vector<Row>{
                                          {0, "10.0.0.1", "<unset>"},
                                          {1, "Participant (/demo/talker)", key_text(first)},
                                          {1, "Participant (listener)", key_text(second)},
                                          {0, "10.0.0.2", "<unset>"},
                                          {1, "Participant (talker)", key_text(elsewhere)},
                                      }));
    EXPECT_EQ(view.cell(first, COL_FOREGROUND), "black");
    EXPECT_TRUE(view.shown(first));
}

// A second update of a known record changes its row and adds none, so the count stays at three:
// host, participant, writer. A disposed record turns gray and is hidden by default.
TEST_F(EntityTreeTest, LaterUpdatesRefreshTheRowInPlace) {
    DDS_EntityKey_t key = participant_key(1, 1);
    DomainParticipantInfo *participant = add_participant(key);
    update(participant);
    DataWriterInfo *writer = add_endpoint<DataWriterInfo>(endpoint_key(key, 1, WRITER_KIND));
    update(writer);

    fill_from_discovery(participant, "name=renamed;");
    participant->set_alive(false);
    writer->set_alive(false);
    update(participant);
    update(writer);

    EXPECT_EQ(rows_of(view.store()).size(), 3u);
    EXPECT_EQ(view.cell(key, COL_ENTITY), "Participant (renamed)");
    EXPECT_EQ(view.cell(key, COL_FOREGROUND), "gray");
    EXPECT_EQ(view.cell(*writer->get_entity_key(), COL_FOREGROUND), "gray");
    EXPECT_FALSE(view.shown(key));
}

// Endpoint rows are labelled by kind and carry the type and topic names, and they sit under their
// participant's row.
TEST_F(EntityTreeTest, WriterAndReaderRowsCarryTheirNames) {
    DDS_EntityKey_t key = participant_key(1, 1);
    update(add_participant(key));
    DDS_EntityKey_t writer = endpoint_key(key, 1, WRITER_KIND), reader = endpoint_key(key, 2, READER_KIND);
    update(add_endpoint<DataWriterInfo>(writer, "demo::Chat", "chat"));
    update(add_endpoint<DataReaderInfo>(reader, "demo::Ping", "ping"));

    EXPECT_EQ(view.cell(writer, COL_ENTITY), "DataWriter");
    EXPECT_EQ(view.cell(writer, COL_TYPE), "demo::Chat");
    EXPECT_EQ(view.cell(writer, COL_TOPIC), "chat");
    EXPECT_EQ(view.cell(reader, COL_ENTITY), "DataReader");
    EXPECT_EQ(view.cell(reader, COL_TOPIC), "ping");
    EXPECT_EQ(view.cell(reader, COL_STATUS), "<unset>") << "an inserting update writes no status";
    EXPECT_EQ(view.cell(reader, COL_BACKGROUND), "<unset>");
    EXPECT_EQ(view.parent_label(writer), "Participant (talker)");
    EXPECT_EQ(view.parent_label(reader), "Participant (talker)");
}

// --- Visibility -----------------------------------------------------------------------------

TEST_F(EntityTreeTest, BuiltinEntitiesAreHiddenUntilShown) {
    DDS_EntityKey_t key = participant_key(1, 1);
    update(add_participant(key));
    struct Case {
        uint8_t kind;
        const char *type;
        bool builtin;
    };
    const Case cases[] = {
        {0xC2, "demo::Chat", true},
        {0x42, "demo::Chat", true},
        {WRITER_KIND, "rcl_interfaces::msg::dds_::ParameterEvent_", true},
        {WRITER_KIND, "demo::rcl_interfaces", false},
        {WRITER_KIND, "demo::Chat", false},
    };
    std::vector<DDS_EntityKey_t> keys;
    for (size_t i = 0; i < G_N_ELEMENTS(cases); ++i) {
        // Index i + 1 gives each case's writer a key of its own under the same participant.
        keys.push_back(endpoint_key(key, static_cast<uint8_t>(i + 1), cases[i].kind));
        update(add_endpoint<DataWriterInfo>(keys.back(), cases[i].type));
    }
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(view.shown(keys[i]), !cases[i].builtin) << cases[i].type;

    view.toggle("cb_builtin", true);
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_TRUE(view.shown(keys[i])) << cases[i].type;

    view.toggle("cb_builtin", false);
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(view.shown(keys[i]), !cases[i].builtin) << cases[i].type;
}

// Disposed rows stay hidden whatever cb_builtin says. With cb_show_disposed on they show, except
// that a disposed built-in writer still needs cb_builtin as well.
TEST_F(EntityTreeTest, DisposedEntitiesAreHiddenUntilShown) {
    DDS_EntityKey_t gone = participant_key(1, 1), here = participant_key(1, 2);
    update(add_participant(gone, "name=gone;", false));
    update(add_participant(here));
    DDS_EntityKey_t builtin_writer = endpoint_key(here, 1, 0xC2), writer = endpoint_key(here, 2, WRITER_KIND);
    update(add_endpoint<DataWriterInfo>(builtin_writer, "demo::Chat", "chat", false));
    update(add_endpoint<DataWriterInfo>(writer, "demo::Chat", "chat", false));

    EXPECT_EQ(view.cell(gone, COL_FOREGROUND), "gray");
    EXPECT_FALSE(view.shown(gone));
    EXPECT_FALSE(view.shown(writer));
    view.toggle("cb_builtin", true);
    EXPECT_FALSE(view.shown(builtin_writer)) << "disposed stays hidden whatever the builtin button says";

    view.toggle("cb_show_disposed", true);
    EXPECT_TRUE(view.shown(gone));
    EXPECT_TRUE(view.shown(writer));
    EXPECT_TRUE(view.shown(builtin_writer));

    view.toggle("cb_builtin", false);
    EXPECT_FALSE(view.shown(builtin_writer));
    EXPECT_TRUE(view.shown(writer));
}

// Disposing the participant hides the alive writer too, because the view lists no child of a
// filtered-out row.
TEST_F(EntityTreeTest, HiddenParticipantHidesItsEndpoints) {
    DDS_EntityKey_t key = participant_key(1, 1), writer = endpoint_key(key, 1, WRITER_KIND);
    DomainParticipantInfo *participant = add_participant(key);
    update(participant);
    update(add_endpoint<DataWriterInfo>(writer));
    EXPECT_TRUE(view.shown(writer));

    participant->set_alive(false);
    update(participant);
    EXPECT_FALSE(view.shown(writer));
}

// The entity-id column is shown or hidden with its check button, and no row-changed signal is
// emitted.
TEST_F(EntityTreeTest, EntityIdColumnFollowsItsButtonWithoutTouchingRows) {
    DDS_EntityKey_t key = participant_key(1, 1);
    update(add_participant(key));
    GtkTreeViewColumn *column = GTK_TREE_VIEW_COLUMN(gtk_builder_get_object(builder, "entity_tree_column_entity_id"));
    RowChanges changes(view.store());

    EXPECT_FALSE(gtk_tree_view_column_get_visible(column));
    view.toggle("cb_entity_id", true);
    EXPECT_TRUE(gtk_tree_view_column_get_visible(column));
    view.toggle("cb_entity_id", false);
    EXPECT_FALSE(gtk_tree_view_column_get_visible(column));
    EXPECT_EQ(changes.count(), 0);
}

// --- Status and colours ---------------------------------------------------------------------

TEST_F(EntityTreeTest, StatusTextNamesTheWarnings) {
    DDS_EntityKey_t key = participant_key(1, 1);
    update(add_participant(key));
    struct Case {
        bool incompatible_qos;
        bool inconsistent_topic;
        const char *status;
    };
    const Case cases[] = {
        {false, false, ""},
        {true, false, "Incompatible QoS"},
        {false, true, "Inconsistent Topic"},
        {true, true, "Incompatible QoS, Inconsistent Topic"},
    };
    for (size_t i = 0; i < G_N_ELEMENTS(cases); ++i) {
        DDS_EntityKey_t reader_key = endpoint_key(key, static_cast<uint8_t>(i + 1), READER_KIND);
        DataReaderInfo *reader = add_endpoint<DataReaderInfo>(reader_key);
        update(reader);
        reader->incompatible_qos = cases[i].incompatible_qos;
        reader->inconsistent_topic = cases[i].inconsistent_topic;
        update(reader);
        EXPECT_EQ(view.cell(reader_key, COL_STATUS), cases[i].status);
        EXPECT_EQ(view.cell(reader_key, COL_BACKGROUND), i == 0 ? "<unset>" : "#FFD700") << cases[i].status;
    }
}

// The faulty writer colours its participant. The colour stays after a clean writer joins and after
// further updates, while the clean writer's own row stays uncoloured.
TEST_F(EntityTreeTest, FaultyWriterTurnsItsParticipantGoldForGood) {
    DDS_EntityKey_t key = participant_key(1, 1);
    DDS_EntityKey_t faulty = endpoint_key(key, 1, WRITER_KIND), clean = endpoint_key(key, 2, WRITER_KIND);
    DomainParticipantInfo *participant = add_participant(key);
    update(participant);
    DataWriterInfo *writer = add_endpoint<DataWriterInfo>(faulty);
    update(writer);
    EXPECT_EQ(view.cell(key, COL_BACKGROUND), "<unset>");

    writer->incompatible_qos = true;  // as validation leaves it; the flag never clears
    update(writer);
    EXPECT_EQ(view.cell(faulty, COL_STATUS), "Incompatible QoS");
    EXPECT_EQ(view.cell(faulty, COL_BACKGROUND), "#FFD700");
    EXPECT_EQ(view.cell(key, COL_BACKGROUND), "#FFD700");

    update(add_endpoint<DataWriterInfo>(clean));
    update(participant);
    update(writer);
    EXPECT_EQ(view.cell(key, COL_BACKGROUND), "#FFD700");
    EXPECT_EQ(view.cell(faulty, COL_BACKGROUND), "#FFD700");
    EXPECT_EQ(view.cell(clean, COL_BACKGROUND), "<unset>");
    EXPECT_EQ(view.cell(clean, COL_STATUS), "<unset>") << "an inserting update writes no status";
}

// The update that inserts a faulty writer's row writes no status; the next one does, and
// validation always sends that next one right after (see the end-to-end case below).
TEST_F(EntityTreeTest, TheInsertingUpdateWritesNoStatusTheNextOneDoes) {
    DDS_EntityKey_t key = participant_key(1, 1), faulty = endpoint_key(key, 1, WRITER_KIND);
    update(add_participant(key));
    DataWriterInfo *writer = add_endpoint<DataWriterInfo>(faulty);
    writer->inconsistent_topic = true;
    update(writer);
    EXPECT_EQ(view.cell(faulty, COL_STATUS), "<unset>");
    EXPECT_EQ(view.cell(faulty, COL_BACKGROUND), "<unset>");

    update(writer);
    EXPECT_EQ(view.cell(faulty, COL_STATUS), "Inconsistent Topic");
    EXPECT_EQ(view.cell(faulty, COL_BACKGROUND), "#FFD700");
    EXPECT_EQ(view.cell(key, COL_BACKGROUND), "#FFD700");
}

// A faulty writer seen before its participant gets its row with the participant's: that row
// shows its whole state at once, since its own events have passed.
TEST_F(EntityTreeTest, AFaultyWriterWaitingForItsParticipantShowsItsFaultWithItsRow) {
    DDS_EntityKey_t key = participant_key(1, 1), faulty = endpoint_key(key, 1, WRITER_KIND);
    DomainParticipantInfo *participant = add_participant(key);
    DataWriterInfo *writer = add_endpoint<DataWriterInfo>(faulty);
    writer->incompatible_qos = true;
    update(participant);
    EXPECT_EQ(view.cell(faulty, COL_STATUS), "Incompatible QoS");
    EXPECT_EQ(view.cell(key, COL_BACKGROUND), "#FFD700");
}

// --- Statistics -----------------------------------------------------------------------------

DDSMonitoring_Count64 counter(uint64_t value, uint64_t change) { return DDSMonitoring_Count64{value, change}; }

// By default the cells show each counter's change; with cb_show_total they show totals, and
// switching back shows changes again. A writer has no receive cells and a reader no send cells.
// The largest uint64_t is shown in full.
TEST_F(EntityTreeTest, StatisticsFillTheCellsOfEachKind) {
    DDS_EntityKey_t key = participant_key(1, 1);
    DDS_EntityKey_t writer_key = endpoint_key(key, 1, WRITER_KIND), reader_key = endpoint_key(key, 2, READER_KIND);
    DomainParticipantInfo *participant = add_participant(key);
    DataWriterInfo *writer = add_endpoint<DataWriterInfo>(writer_key);
    DataReaderInfo *reader = add_endpoint<DataReaderInfo>(reader_key);
    update(participant);
    update(writer);
    update(reader);

    participant->statistics.sent_sample_count = counter(10, 1);
    participant->statistics.sent_sample_bytes = counter(1000, 100);
    participant->statistics.recv_sample_count = counter(20, 2);
    participant->statistics.recv_sample_bytes = counter(2000, 200);
    writer->statistics.sent_sample_count = counter(30, 3);
    writer->statistics.sent_sample_bytes = counter(18446744073709551615u, 0);
    reader->statistics.recv_sample_count = counter(40, 4);
    reader->statistics.recv_sample_bytes = counter(4000, 400);
    participant->has_statistics = writer->has_statistics = reader->has_statistics = true;
    update_stat(participant);
    update_stat(writer);
    update_stat(reader);

    const EntityColumn columns[] = {COL_SCOUNT, COL_SSIZE, COL_RCOUNT, COL_RSIZE};
    struct Case {
        DDS_EntityKey_t key;
        std::vector<std::string> changes;
        std::vector<std::string> totals;
    };
    const Case cases[] = {
        {key, {"1", "100", "2", "200"}, {"10", "1000", "20", "2000"}},
        {writer_key, {"3", "0", "<unset>", "<unset>"}, {"30", "18446744073709551615", "<unset>", "<unset>"}},
        {reader_key, {"<unset>", "<unset>", "4", "400"}, {"<unset>", "<unset>", "40", "4000"}},
    };
    // The columns are checked in the order scount, ssize, rcount, rsize, matching the order of
    // each case's vectors.
    for (const Case &c : cases)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(view.cell(c.key, columns[i]), c.changes[i]) << key_text(c.key) << i;

    view.toggle("cb_show_total", true);
    for (const Case &c : cases)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(view.cell(c.key, columns[i]), c.totals[i]) << key_text(c.key) << i;

    view.toggle("cb_show_total", false);
    for (const Case &c : cases)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(view.cell(c.key, columns[i]), c.changes[i]) << key_text(c.key) << i;
}

// Bytes with a zero sample count leave the cells unset. Later, a sample with count and bytes both
// zero leaves the cells showing the last non-zero sample's 5 and 500.
TEST_F(EntityTreeTest, ZeroSampleCountLeavesTheCellsAsTheyAre) {
    DDS_EntityKey_t key = participant_key(1, 1), writer_key = endpoint_key(key, 1, WRITER_KIND);
    update(add_participant(key));
    DataWriterInfo *writer = add_endpoint<DataWriterInfo>(writer_key);
    update(writer);

    writer->statistics.sent_sample_bytes = counter(500, 500);
    writer->has_statistics = true;
    update_stat(writer);
    EXPECT_EQ(view.cell(writer_key, COL_SCOUNT), "<unset>");
    EXPECT_EQ(view.cell(writer_key, COL_SSIZE), "<unset>");

    writer->statistics.sent_sample_count = counter(5, 5);
    update_stat(writer);
    writer->statistics.sent_sample_count = counter(0, 0);
    writer->statistics.sent_sample_bytes = counter(0, 0);
    update_stat(writer);
    EXPECT_EQ(view.cell(writer_key, COL_SCOUNT), "5");
    EXPECT_EQ(view.cell(writer_key, COL_SSIZE), "500");
}

// Once the row holds the writer's status, updates with the same values, as well as
// update_all_statistics and update_visible, emit no row-changed. A new statistics sample emits
// none either, yet its change of 1 is what the cell shows.
TEST_F(EntityTreeTest, UnchangedValuesChangeNoRow) {
    DDS_EntityKey_t key = participant_key(1, 1), writer_key = endpoint_key(key, 1, WRITER_KIND);
    DomainParticipantInfo *participant = add_participant(key);
    update(participant);
    DataWriterInfo *writer = add_endpoint<DataWriterInfo>(writer_key);
    writer->incompatible_qos = true;
    update(writer);
    update(writer);  // the first update only inserts the row
    writer->statistics.sent_sample_count = counter(7, 7);
    writer->has_statistics = true;
    update_stat(writer);

    RowChanges changes(view.store());
    update(participant);
    update(writer);
    update_stat(writer);
    {
        RecordLock lock;
        tree->update_all_statistics();
        tree->update_visible();
    }
    EXPECT_EQ(changes.count(), 0);

    writer->statistics.sent_sample_count = counter(8, 1);
    update_stat(writer);
    EXPECT_EQ(changes.count(), 0) << "statistics are drawn from the record, never written to the store";
    EXPECT_EQ(view.cell(writer_key, COL_SCOUNT), "1");
}

// The counter cells show the record as it is when the view draws them, whatever statistics
// events have been coalesced or are still queued; the store's counter cells stay unset.
TEST_F(EntityTreeTest, CounterCellsShowTheRecordsCurrentValues) {
    DDS_EntityKey_t key = participant_key(1, 1), reader_key = endpoint_key(key, 1, READER_KIND);
    update(add_participant(key));
    DataReaderInfo *reader = add_endpoint<DataReaderInfo>(reader_key);
    update(reader);
    DDSMonitoring_SimpleDataReaderEntityStatistics stat{};
    stat.recv_sample_count = counter(10, 10);
    stat.recv_sample_bytes = counter(640, 640);
    reader->update(&stat);
    update_stat(reader);
    EXPECT_EQ(view.cell(reader_key, COL_RCOUNT), "10");

    RowChanges changes(view.store());
    stat.recv_sample_count = counter(25, 15);
    stat.recv_sample_bytes = counter(1600, 960);
    reader->update(&stat);  // a newer sample, its event not yet applied
    // 15 and 960 are the second sample's changes; 25 and 1600 are its totals.
    EXPECT_EQ(view.cell(reader_key, COL_RCOUNT), "15");
    EXPECT_EQ(view.cell(reader_key, COL_RSIZE), "960");
    view.toggle("cb_show_total", true);
    EXPECT_EQ(view.cell(reader_key, COL_RCOUNT), "25");
    EXPECT_EQ(view.cell(reader_key, COL_RSIZE), "1600");
    EXPECT_EQ(view.cell(reader_key, COL_SCOUNT), "<unset>") << "a reader sends nothing";

    GtkTreeIter row;
    ASSERT_TRUE(find_entity_row(view.store(), nullptr, key_text(reader_key), &row));
    for (EntityColumn column : {COL_SCOUNT, COL_SSIZE, COL_RCOUNT, COL_RSIZE})
        EXPECT_EQ(text_at(view.store(), &row, column), "<unset>") << column;
    EXPECT_EQ(changes.count(), 0);
}

// Records never put into the tree are passed over without an error: a statistics event adds no
// row, and the totals switch does not fail.
TEST_F(EntityTreeTest, RecordsOutsideTheTreeGetNoStatistics) {
    DDS_EntityKey_t key = participant_key(1, 1), writer_key = endpoint_key(key, 1, WRITER_KIND);
    DomainParticipantInfo *participant = add_participant(key);
    DataWriterInfo *writer = add_endpoint<DataWriterInfo>(writer_key);
    participant->statistics.sent_sample_count = counter(1, 1);
    writer->statistics.sent_sample_count = counter(1, 1);

    EXPECT_EQ(error_of([&] { update_stat(participant); }), "");
    EXPECT_EQ(error_of([&] { update_stat(writer); }), "");
    EXPECT_EQ(error_of([&] { view.toggle("cb_show_total", true); }), "");
    EXPECT_TRUE(rows_of(view.store()).empty());
}

// --- Sorting --------------------------------------------------------------------------------

TEST_F(EntityTreeTest, EndpointsAreListedByTypeName) {
    DDS_EntityKey_t key = participant_key(1, 1);
    update(add_participant(key));
    const char *types[] = {"zeta::T", "alpha::T", "mid::T", "beta::T"};
    for (size_t i = 0; i < G_N_ELEMENTS(types); ++i) {
        // Even indices make writers and odd indices make readers, so the sort is checked across
        // both kinds.
        DDS_EntityKey_t endpoint = endpoint_key(key, static_cast<uint8_t>(i + 1), i % 2 ? READER_KIND : WRITER_KIND);
        if (i % 2)
            update(add_endpoint<DataReaderInfo>(endpoint, types[i]));
        else
            update(add_endpoint<DataWriterInfo>(endpoint, types[i]));
    }

    GtkTreeModel *sorted = view.view_model();
    GtkTreeIter participant_row, row;
    ASSERT_TRUE(find_entity_row(sorted, nullptr, key_text(key), &participant_row));
    std::vector<std::string> listed;
    for (bool valid = gtk_tree_model_iter_children(sorted, &row, &participant_row); valid;
         valid = gtk_tree_model_iter_next(sorted, &row))
        listed.push_back(text_at(sorted, &row, COL_TYPE));
    EXPECT_EQ(listed, (std::vector<std::string>{"alpha::T", "beta::T", "mid::T", "zeta::T"}));
}

// The sorted model keeps the children of a row the view once expanded; rows added, shown or
// hidden under it after it was collapsed are listed rightly when it is expanded again.
TEST_F(EntityTreeTest, ChangesUnderACollapsedParticipantShowWhenItIsExpanded) {
    DDS_EntityKey_t key = participant_key(1, 1);
    DDS_EntityKey_t plain = endpoint_key(key, 1, WRITER_KIND), builtin = endpoint_key(key, 2, 0xC2);
    DDS_EntityKey_t disposed = endpoint_key(key, 3, WRITER_KIND), later = endpoint_key(key, 4, READER_KIND);
    update(add_participant(key));
    update(add_endpoint<DataWriterInfo>(plain, "a::T"));
    update(add_endpoint<DataWriterInfo>(builtin, "b::T"));
    DataWriterInfo *going = add_endpoint<DataWriterInfo>(disposed, "c::T");
    update(going);
    GtkTreeView *tree_view = GTK_TREE_VIEW(gtk_builder_get_object(builder, "entity_tree"));
    // Idle work runs between steps, so each expand and collapse applies to a settled model.
    run_until_idle();
    gtk_tree_view_expand_all(tree_view);
    run_until_idle();
    gtk_tree_view_collapse_all(tree_view);
    run_until_idle();

    update(add_endpoint<DataReaderInfo>(later, "d::T"));
    going->set_alive(false);
    update(going);
    view.toggle("cb_builtin", true);
    gtk_tree_view_expand_all(tree_view);
    run_until_idle();

    EXPECT_TRUE(view.shown(plain));
    EXPECT_TRUE(view.shown(builtin));
    EXPECT_FALSE(view.shown(disposed));
    EXPECT_TRUE(view.shown(later));
}

// --- Open rows ------------------------------------------------------------------------------

// GTK closes a row that loses its last visible child; the row opens again, with the rows above
// it, as soon as it has one again, however that child comes back.
TEST_F(EntityTreeTest, RowsClosedByGtkOpenAgainWhenAChildComesBack) {
    struct Case {
        const char *what;
        bool participant_leaves;
        std::function<void(DomainParticipantInfo *, DataWriterInfo *)> come_back;
        const char *toggled;  // a check button turned on to bring the child back, then off
    };
    const Case cases[] = {
        {"a new writer arrives", false,
         [this](DomainParticipantInfo *participant, DataWriterInfo *) {
             update(add_endpoint<DataWriterInfo>(endpoint_key(*participant->get_entity_key(), 9, WRITER_KIND)));
         },
         nullptr},
        {"the peer returns", true,
         [this](DomainParticipantInfo *participant, DataWriterInfo *writer) {
             participant->set_alive(true);
             writer->set_alive(true);
             update(participant);
             update(writer);
         },
         nullptr},
        {"disposed entities shown", true, nullptr, "cb_show_disposed"},
        {"builtin entities shown", false,
         [this](DomainParticipantInfo *participant, DataWriterInfo *) {
             update(add_endpoint<DataWriterInfo>(endpoint_key(*participant->get_entity_key(), 9, 0xC2)));
         },
         "cb_builtin"},
    };
    for (size_t i = 0; i < G_N_ELEMENTS(cases); ++i) {
        const Case &c = cases[i];
        DDS_EntityKey_t key = participant_key(static_cast<uint8_t>(i + 1), 1);
        std::string host = "10.0.0." + std::to_string(i + 1);
        DomainParticipantInfo *participant = add_participant(key);
        update(participant);
        DataWriterInfo *writer = add_endpoint<DataWriterInfo>(endpoint_key(key, 1, WRITER_KIND));
        update(writer);
        // New host and participant rows start open.
        ASSERT_TRUE(view.open(nullptr, host)) << c.what;
        ASSERT_TRUE(view.open(&key)) << c.what;

        writer->set_alive(false);
        update(writer);
        if (c.participant_leaves) {
            participant->set_alive(false);
            update(participant);
        }
        run_until_idle();
        // When the participant leaves too, the host loses its last visible child, so the host is
        // the row checked; otherwise it is the participant.
        EXPECT_FALSE(view.open(c.participant_leaves ? nullptr : &key, host)) << c.what << ": closed by GTK";

        if (c.come_back) c.come_back(participant, writer);
        if (c.toggled) view.toggle(c.toggled, true);
        run_until_idle();
        EXPECT_TRUE(view.open(nullptr, host)) << c.what;
        EXPECT_TRUE(view.open(&key)) << c.what;
        if (c.toggled) view.toggle(c.toggled, false);
    }
}

// A row the user closed stays closed when children arrive; the rows below it that the user did
// not close are open again when the user opens it.
TEST_F(EntityTreeTest, RowsTheUserClosedStayClosed) {
    DDS_EntityKey_t first = participant_key(1, 1), second = participant_key(1, 2), third = participant_key(1, 3);
    for (const DDS_EntityKey_t &key : {first, second}) {
        update(add_participant(key));
        update(add_endpoint<DataWriterInfo>(endpoint_key(key, 1, WRITER_KIND)));
    }
    view.close(&first);
    update(add_endpoint<DataWriterInfo>(endpoint_key(first, 2, WRITER_KIND)));
    run_until_idle();
    EXPECT_FALSE(view.open(&first));
    EXPECT_TRUE(view.open(&second));

    view.close(nullptr, "10.0.0.1");
    update(add_participant(third));
    update(add_endpoint<DataWriterInfo>(endpoint_key(third, 1, WRITER_KIND)));
    view.toggle("cb_show_disposed", true);
    EXPECT_FALSE(view.open(nullptr, "10.0.0.1"));

    GtkTreePath *host = view.view_path(nullptr, "10.0.0.1");
    // FALSE expands the host row alone, so any row opening below it is the tree's own doing.
    gtk_tree_view_expand_row(view.tree_view(), host, FALSE);
    gtk_tree_path_free(host);
    run_until_idle();
    EXPECT_FALSE(view.open(&first));
    EXPECT_TRUE(view.open(&second));
    EXPECT_TRUE(view.open(&third));
}

// --- Arrival order --------------------------------------------------------------------------

TEST_F(EntityTreeTest, ParticipantWithoutHostAddressIsHeldBack) {
    DDS_EntityKey_t key = participant_key(3, 1), writer_key = endpoint_key(key, 1, WRITER_KIND);
    auto *participant = new DomainParticipantInfo(&key, true);  // a description came first
    {
        RecordLock lock;
        monitor()->participants.insert(participant);
    }
    DataWriterInfo *writer = add_endpoint<DataWriterInfo>(writer_key);

    EXPECT_EQ(error_of([&] { update(participant); }), "");
    EXPECT_FALSE(participant->in_tree);
    EXPECT_TRUE(rows_of(view.store()).empty());
    EXPECT_EQ(error_of([&] { update(writer); }), "Cannot find Host from EntityTree");

    fill_from_discovery(participant, "name=late;");
    update(participant);
    EXPECT_EQ(view.parent_label(key), "10.0.0.3");
    EXPECT_EQ(view.parent_label(writer_key), "Participant (late)");
    EXPECT_TRUE(writer->in_tree);
    EXPECT_EQ(error_of([&] { update(writer); }), "");
}

// Endpoints arrive before their participant's discovery sample. The writer's update throws and
// leaves a placeholder participant with an empty host address. The reader fails even after the
// sample, because the participant's row is still missing. Updating the placeholder inserts it with
// all three endpoints, the merely registered reader included.
TEST_F(EntityTreeTest, EndpointsSeenBeforeTheirParticipantJoinItsRow) {
    DDS_EntityKey_t key = participant_key(4, 1), neighbour = participant_key(4, 2);
    DDS_EntityKey_t writer_key = endpoint_key(key, 1, WRITER_KIND), reader_key = endpoint_key(key, 2, READER_KIND);
    DDS_EntityKey_t other_writer = endpoint_key(neighbour, 1, WRITER_KIND);
    DataWriterInfo *writer = add_endpoint<DataWriterInfo>(writer_key);
    DataReaderInfo *reader = add_endpoint<DataReaderInfo>(reader_key);
    writer->incompatible_qos = true;
    add_endpoint<DataWriterInfo>(other_writer);

    EXPECT_EQ(error_of([&] { update(writer); }), "Cannot find Host from EntityTree");
    DomainParticipantInfo *placeholder = participant(key);
    ASSERT_NE(placeholder, nullptr) << "the writer's update registers its participant";
    EXPECT_STREQ(placeholder->host_address, "");

    update(add_participant(neighbour));
    fill_from_discovery(placeholder, "name=late;");  // its discovery sample arrives
    EXPECT_EQ(error_of([&] { update(reader); }), "Cannot find DomainParticipant from EntityTree");
    DDS_EntityKey_t unseen_reader = endpoint_key(key, 3, READER_KIND);
    add_endpoint<DataReaderInfo>(unseen_reader);  // registered, its own update still queued

    update(placeholder);
    EXPECT_EQ(view.parent_label(key), "10.0.0.4");
    for (const DDS_EntityKey_t &endpoint : {writer_key, reader_key, unseen_reader})
        EXPECT_EQ(view.parent_label(endpoint), "Participant (late)") << key_text(endpoint);
    EXPECT_EQ(view.parent_label(other_writer), "Participant (talker)");
    EXPECT_EQ(view.cell(writer_key, COL_STATUS), "Incompatible QoS");
    EXPECT_EQ(view.cell(key, COL_BACKGROUND), "#FFD700");
    // Seven rows: the host, two participants, the late participant's three endpoints and the
    // neighbour's writer.
    EXPECT_EQ(rows_of(view.store()).size(), 7u);
}

// Records marked in_tree but lacking a row here make each call throw, naming the missing row's
// kind. A writer whose participant is in no registry names the record instead. Once the
// participant is really inserted, its still-marked writer and reader fail on their own rows.
TEST_F(EntityTreeTest, MissingRowsAreReportedByName) {
    DDS_EntityKey_t key = participant_key(1, 1);
    DomainParticipantInfo *participant = add_participant(key);
    DataWriterInfo *writer = add_endpoint<DataWriterInfo>(endpoint_key(key, 1, WRITER_KIND));
    DataReaderInfo *reader = add_endpoint<DataReaderInfo>(endpoint_key(key, 2, READER_KIND));
    DDS_EntityKey_t stray_key = endpoint_key(participant_key(9, 9), 1, WRITER_KIND);
    DataWriterInfo stray(&stray_key, true);  // its participant is in no registry
    stray.in_tree = true;

    // Records another tree has put in (in_tree set) have no row in this one.
    participant->in_tree = writer->in_tree = reader->in_tree = true;
    struct Case {
        const char *what;
        std::function<void()> call;
        const char *message;
    };
    const Case cases[] = {
        {"participant", [&] { update(participant); }, "Cannot find DomainParticipant from EntityTree"},
        {"participant stat", [&] { update_stat(participant); }, "Cannot find DomainParticipant from EntityTree"},
        {"writer stat, unknown participant", [&] { update_stat(&stray); }, "Cannot find DomainParticipantInfo"},
        {"all statistics", [&] { RecordLock lock; tree->update_all_statistics(); },
         "Cannot find DomainParticipant from EntityTree"},
    };
    for (const Case &c : cases) EXPECT_EQ(error_of(c.call), c.message) << c.what;

    participant->in_tree = false;
    update(participant);
    EXPECT_EQ(error_of([&] { update(writer); }), "Cannot find DataWriter from EntityTree");
    EXPECT_EQ(error_of([&] { update(reader); }), "Cannot find DataReader from EntityTree");
    EXPECT_EQ(error_of([&] { update_stat(writer); }), "Cannot find DataWriter from EntityTree");
}

// --- Texts from the network -----------------------------------------------------------------

TEST_F(EntityTreeTest, InvalidUtf8IsRepairedBeforeItReachesTheStore) {
    GtkWarnings warnings;
    DDS_EntityKey_t key = participant_key(1, 1), writer_key = endpoint_key(key, 1, WRITER_KIND);
    update(add_participant(key, "name=bad\xff\xfe;"));
    DataWriterInfo *writer = add_endpoint<DataWriterInfo>(writer_key, "demo::\xc3", "topic\x80");
    memset(writer->topic_name, 'x', sizeof writer->topic_name);  // no terminator at all
    writer->topic_name[0] = '\xe2';
    update(writer);
    run_until_idle();

    EXPECT_TRUE(warnings.messages().empty()) << warnings.messages().front();
    for (EntityColumn column : {COL_ENTITY, COL_TYPE, COL_TOPIC}) {
        std::string text = view.cell(column == COL_ENTITY ? key : writer_key, column);
        EXPECT_TRUE(g_utf8_validate(text.c_str(), -1, nullptr)) << column;
    }
    EXPECT_EQ(view.cell(key, COL_ENTITY), "Participant (bad\xef\xbf\xbd\xef\xbf\xbd)");
    EXPECT_EQ(view.cell(writer_key, COL_TYPE), "demo::\xef\xbf\xbd");
    EXPECT_EQ(view.cell(writer_key, COL_TOPIC).size(), 3u + 255u);
    EXPECT_TRUE(view.shown(writer_key));
}

// --- The whole program: samples injected, the adaptor's idle callbacks --------------------

class EntityTreeFlow : public UiTest {
protected:
    // The builder is reached through a function, since it exists only once the program's setup has
    // run.
    TreeReader view{[this] { return ui->builder; }};
    GtkTreeViewColumn *column(const char *id) { return GTK_TREE_VIEW_COLUMN(object(id)); }
};

// The toplevel windows there are.
std::vector<GtkWidget *> toplevels() {
    std::vector<GtkWidget *> windows;
    GList *list = gtk_window_list_toplevels();
    for (GList *item = list; item != nullptr; item = item->next) windows.push_back(GTK_WIDGET(item->data));
    g_list_free(list);
    return windows;
}

// The texts of the labels in the widget and below it.
std::string label_texts(GtkWidget *widget) {
    std::string texts;
    if (GTK_IS_LABEL(widget)) texts += gtk_label_get_text(GTK_LABEL(widget));
    if (GTK_IS_CONTAINER(widget)) {
        GList *children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList *child = children; child != nullptr; child = child->next) texts += label_texts(GTK_WIDGET(child->data));
        g_list_free(children);
    }
    return texts;
}

// The tooltip the view gives for the middle of a cell, "<none>" when it gives none. The text is
// read from the window of a tooltip of its own, not from one GTK may be showing for the pointer.
std::string tooltip_of(GtkTreeView *view, GtkTreePath *path, GtkTreeViewColumn *column) {
    GdkRectangle cell;
    gtk_tree_view_get_cell_area(view, path, column, &cell);
    int x = 0, y = 0;
    gtk_tree_view_convert_bin_window_to_widget_coords(view, cell.x + cell.width / 2, cell.y + cell.height / 2, &x, &y);
    std::vector<GtkWidget *> before = toplevels();
    GtkTooltip *tooltip = GTK_TOOLTIP(g_object_new(GTK_TYPE_TOOLTIP, nullptr));
    gboolean shown = FALSE;
    g_signal_emit_by_name(view, "query-tooltip", x, y, FALSE, tooltip, &shown);
    // An empty start, so a shown tooltip yields exactly its labels' text.
    std::string text = shown ? "" : "<none>";
    for (GtkWidget *window : toplevels())
        if (shown && std::find(before.begin(), before.end(), window) == before.end()) text += label_texts(window);
    g_object_unref(tooltip);
    return text;
}

// Long names are cut short in their cells, so that the Status column stays in sight at the
// window's default size; the tooltip of a name cell gives its whole text.
TEST_F(EntityTreeFlow, LongNamesLeaveTheStatusColumnInSight) {
    GtkWarnings warnings;
    DDS_EntityKey_t key = participant_key(1, 1);
    DDS_EntityKey_t writer = endpoint_key(key, 1, WRITER_KIND), reader = endpoint_key(key, 2, READER_KIND);
    // User data holds 256 bytes: the longest name there is, unterminated.
    std::string user_data = "name=" + std::string(251, 'n');
    std::string type = "demo::" + std::string(294, 't'), topic = std::string(299, 'p') + "\xff";
    inject_participant(key, user_data.c_str());
    settle();
    dds_PublicationBuiltinTopicData offered = publication(topic.c_str(), type.c_str());
    offered.reliability.kind = dds_BEST_EFFORT_RELIABILITY_QOS;
    dds_SubscriptionBuiltinTopicData requested = subscription(topic.c_str(), type.c_str());
    requested.reliability.kind = dds_RELIABLE_RELIABILITY_QOS;
    inject_writer(writer, offered);
    inject_reader(reader, requested);
    settle();
    view.toggle("cb_entity_id", true);
    gtk_window_resize(GTK_WINDOW(object("window")), 1024, 768);
    // Twenty rounds of idle work 20 ms apart give the resize and layout time to settle.
    for (int frame = 0; frame < 20; ++frame) {
        run_until_idle();
        g_usleep(20000);
    }
    ASSERT_EQ(view.cell(writer, COL_STATUS), "Incompatible QoS");

    GtkTreeView *tree_view = view.tree_view();
    GdkRectangle visible;
    gtk_tree_view_get_visible_rect(tree_view, &visible);
    GtkTreeViewColumn *status = column("entity_tree_column_status");
    int status_x = gtk_tree_view_column_get_x_offset(status), status_width = gtk_tree_view_column_get_width(status);
    EXPECT_GT(status_width, 0);
    EXPECT_GE(status_x, visible.x);
    EXPECT_LE(status_x + status_width, visible.x + visible.width) << "the view shows " << visible.width << " pixels";

    GtkTreePath *participant_row = view.view_path(&key), *writer_row = view.view_path(&writer);
    ASSERT_NE(writer_row, nullptr);
    struct Case {
        GtkTreePath *row;
        const char *column_id;
        std::string tooltip;
    };
    const Case cases[] = {
        {participant_row, "entity_tree_column_entity", view.cell(key, COL_ENTITY)},
        {writer_row, "entity_tree_column_type", view.cell(writer, COL_TYPE)},
        {writer_row, "entity_tree_column_topic", view.cell(writer, COL_TOPIC)},
        {writer_row, "entity_tree_column_status", "<none>"},
    };
    // Only the three name cells are checked for length; the status case expects no tooltip.
    for (int i = 0; i < 3; ++i) EXPECT_GT(cases[i].tooltip.size(), 250u) << cases[i].column_id;
    for (const Case &c : cases) EXPECT_EQ(tooltip_of(tree_view, c.row, column(c.column_id)), c.tooltip) << c.column_id;
    gtk_tree_path_free(participant_row);
    gtk_tree_path_free(writer_row);
    EXPECT_TRUE(warnings.messages().empty()) << warnings.messages().front();
}

// Events reach the window through one coalescing queue: a writer found, flagged by validation
// and disposed before the window's next turn is one entry, applied from the record as it is
// then. Its row shows the whole of it: disposed, and the fault validation found.
TEST_F(EntityTreeFlow, AWriterInsertedFlaggedAndDisposedAtOnceEndsDisposedWithItsFault) {
    DDS_EntityKey_t key = participant_key(1, 1);
    DDS_EntityKey_t writer = endpoint_key(key, 1, WRITER_KIND), reader = endpoint_key(key, 2, READER_KIND);
    inject_participant(key, "name=talker;");
    dds_SubscriptionBuiltinTopicData requested = subscription("chat", "demo::Chat");
    requested.reliability.kind = dds_RELIABLE_RELIABILITY_QOS;
    inject_reader(reader, requested);
    settle();

    dds_PublicationBuiltinTopicData offered = publication("chat", "demo::Chat");
    offered.reliability.kind = dds_BEST_EFFORT_RELIABILITY_QOS;
    inject_writer(writer, offered);
    dispose_writer(writer);
    settle();

    EXPECT_EQ(view.cell(writer, COL_FOREGROUND), "gray");
    EXPECT_FALSE(view.shown(writer));
    EXPECT_EQ(view.cell(writer, COL_STATUS), "Incompatible QoS");
    EXPECT_EQ(view.cell(writer, COL_BACKGROUND), "#FFD700");
    view.toggle("cb_show_disposed", true);
    EXPECT_TRUE(view.shown(writer));
}

// An error only the match analysis finds (a keyed writer and a keyless reader of one type: DDS
// never matches them) shows as "Will not match" in the fault colour on both rows, once the
// analysis has run; "Incompatible QoS" and "Inconsistent Topic" come first where validation
// flags the record too. When the writer leaves, the reader's status clears; its colour stays,
// as every fault's does.
TEST_F(EntityTreeFlow, AnErrorOnlyTheAnalysisFindsShowsAsWillNotMatch) {
    const uint8_t KEYLESS_READER_KIND = 0x04;
    DDS_EntityKey_t key = participant_key(1, 1);
    DDS_EntityKey_t writer = endpoint_key(key, 1, WRITER_KIND), keyless = endpoint_key(key, 2, KEYLESS_READER_KIND);
    DDS_EntityKey_t strict = endpoint_key(key, 3, READER_KIND);
    inject_participant(key, "name=talker;");
    inject_writer(writer, publication("chat", "demo::Chat"));
    inject_reader(keyless, subscription("chat", "demo::Chat"));
    dds_SubscriptionBuiltinTopicData requested = subscription("chat", "demo::Chat");
    requested.durability.kind = dds_TRANSIENT_LOCAL_DURABILITY_QOS;
    inject_reader(strict, requested);
    settle();
    auto settled_status = [&](const DDS_EntityKey_t &row, const std::string &status) {
        for (int turn = 0; turn < 100 && view.cell(row, COL_STATUS) != status; ++turn) {
            g_usleep(20000);
            run_until_idle();
        }
        return view.cell(row, COL_STATUS);
    };
    EXPECT_EQ(settled_status(keyless, "Will not match"), "Will not match");
    EXPECT_EQ(view.cell(keyless, COL_BACKGROUND), "#FFD700");
    EXPECT_EQ(view.cell(writer, COL_STATUS), "Incompatible QoS");
    EXPECT_EQ(view.cell(strict, COL_STATUS), "Incompatible QoS");

    dispose_writer(writer);
    settle();
    EXPECT_EQ(settled_status(keyless, ""), "") << "no writer left to refuse it";
    EXPECT_EQ(view.cell(keyless, COL_BACKGROUND), "#FFD700");
}

// Many statistics samples of one record between two turns of the window: the counter cells
// show the last, and no sample wrote the store.
TEST_F(EntityTreeFlow, CounterCellsShowTheLastOfABurstOfStatistics) {
    DDS_EntityKey_t key = participant_key(1, 1), writer = endpoint_key(key, 1, WRITER_KIND);
    inject_participant(key, "name=talker;");
    inject_writer(writer, publication("chat", "demo::Chat"));
    settle();
    RowChanges changes(view.store());
    for (uint64_t k = 1; k <= 50; ++k) {
        DDSMonitoring_SimpleDataWriterEntityStatistics stat{};
        stat.sent_sample_count = {k * 10, 10};
        stat.sent_sample_bytes = {k * 640, 640 + k};
        inject_writer_statistics(writer, stat);
    }
    settle();
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(view.cell(writer, COL_SCOUNT), "10");
    EXPECT_EQ(view.cell(writer, COL_SSIZE), "690");
    view.toggle("cb_show_total", true);
    EXPECT_EQ(view.cell(writer, COL_SCOUNT), "500");
    EXPECT_EQ(view.cell(writer, COL_SSIZE), "32000");
}

// The text a screen reader reads in a cell of the view's accessible table: the row whose Topic
// cell reads topic, the column titled title; "<no cell>" when there is none.
std::string accessible_cell_text(GtkTreeView *view, const std::string &topic, const std::string &title) {
    AtkTable *table = ATK_TABLE(gtk_widget_get_accessible(GTK_WIDGET(view)));
    auto text_at = [&](int row, int column) {
        AtkObject *cell = atk_table_ref_at(table, row, column);
        if (cell == nullptr) return std::string("<no cell>");
        gchar *text = ATK_IS_TEXT(cell) ? atk_text_get_text(ATK_TEXT(cell), 0, -1) : nullptr;
        std::string result = text != nullptr ? text : "<no text>";
        g_free(text);
        g_object_unref(cell);
        return result;
    };
    int topic_column = -1, wanted_column = -1;
    for (int column = 0; column < atk_table_get_n_columns(table); ++column) {
        const gchar *description = atk_table_get_column_description(table, column);
        if (description == nullptr) continue;
        if (description == std::string("Topic")) topic_column = column;
        if (description == title) wanted_column = column;
    }
    if (topic_column < 0 || wanted_column < 0) return "<no cell>";
    for (int row = 0; row < atk_table_get_n_rows(table); ++row)
        if (text_at(row, topic_column) == topic) return text_at(row, wanted_column);
    return "<no cell>";
}

// A screen reader reads a counter cell through the view's accessible table: its text follows
// the drawn value from one statistics sample to the next, and the "Show total stat" switch.
TEST_F(EntityTreeFlow, ACounterCellsAccessibleTextFollowsTheDrawnValue) {
    DDS_EntityKey_t key = participant_key(1, 1), writer = endpoint_key(key, 1, WRITER_KIND);
    inject_participant(key, "name=talker;");
    inject_writer(writer, publication("chat", "demo::Chat"));
    settle();
    DDSMonitoring_SimpleDataWriterEntityStatistics stat{};
    stat.sent_sample_count = {10, 10};
    stat.sent_sample_bytes = {640, 640};
    inject_writer_statistics(writer, stat);
    settle();
    paint_frames();
    GtkTreeView *tree_view = view.tree_view();
    ASSERT_EQ(accessible_cell_text(tree_view, "chat", "scount"), "10");

    stat.sent_sample_count = {25, 15};
    stat.sent_sample_bytes = {1600, 960};
    inject_writer_statistics(writer, stat);
    settle();
    // Three rounds of painting reach past the view's next batch of repaints.
    for (int batch = 0; batch < 3; ++batch) paint_frames();  // past the view's next batch of repaints
    ASSERT_EQ(view.cell(writer, COL_SCOUNT), "15");
    EXPECT_EQ(accessible_cell_text(tree_view, "chat", "scount"), "15");
    EXPECT_EQ(accessible_cell_text(tree_view, "chat", "ssize"), "960");

    view.toggle("cb_show_total", true);
    EXPECT_EQ(accessible_cell_text(tree_view, "chat", "scount"), "25");
    EXPECT_EQ(accessible_cell_text(tree_view, "chat", "ssize"), "1600");
}

// Two invalid bytes in the name and one in the topic each become a replacement character. No GTK
// warning may be logged.
TEST_F(EntityTreeFlow, InvalidUtf8FromTheNetworkShowsWithoutWarnings) {
    GtkWarnings warnings;
    DDS_EntityKey_t key = participant_key(1, 1), writer = endpoint_key(key, 1, WRITER_KIND);
    inject_participant(key, "name=\xc0\xafroot;");
    inject_writer(writer, publication("chat\xfe", "demo::Chat"));
    settle();

    EXPECT_TRUE(warnings.messages().empty()) << warnings.messages().front();
    EXPECT_EQ(view.cell(key, COL_ENTITY), "Participant (\xef\xbf\xbd\xef\xbf\xbdroot)");
    EXPECT_EQ(view.cell(writer, COL_TOPIC), "chat\xef\xbf\xbd");
    EXPECT_TRUE(view.shown(writer));
}



// --- ROS 2 nodes and names ------------------------------------------------------------------

class RosNodesFlow : public EntityTreeFlow {
protected:
    void SetUp() override {
        EntityTreeFlow::SetUp();
        inject_participant(participant, "enclave=/;");
        inject_writer(chatter, publication("rt/chatter", "std_msgs::msg::dds_::String_"));
        inject_writer(rosout, publication("rt/rosout", "rcl_interfaces::msg::dds_::Log_"));
        inject_reader(request, subscription("rq/add_two_intsRequest", "example_interfaces::srv::dds_::AddTwoInts_Request_"));
        inject_writer(reply, publication("rr/add_two_intsReply", "example_interfaces::srv::dds_::AddTwoInts_Response_"));
        inject_reader(plain, subscription("plain", "demo::Plain"));
        inject_node_list(participant, {talker(), listener()});
        settle();
    }
    RosNode talker() { return {"/", "talker", {gid_of(request)}, {gid_of(chatter), gid_of(rosout), gid_of(reply)}}; }
    RosNode listener() { return {"/robot", "listener", {}, {}}; }

    std::string status_text() {
        return buffer_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(object("status_info_textview"))));
    }
    // The node's row in the store or the view's model; false when there is none.
    bool node_row(GtkTreeModel *model, const std::string &name, GtkTreeIter *row) {
        return find_entity_row(model, nullptr, key_text(participant) + " " + name, row);
    }
    std::string node_cell(const std::string &name, EntityColumn column) {
        GtkTreeIter row;
        if (!node_row(view.store(), name, &row)) return "<no row>";
        return text_at(view.store(), &row, column);
    }

    DDS_EntityKey_t participant = participant_key(1, 1);
    DDS_EntityKey_t chatter = endpoint_key(participant, 1, 0x03), rosout = endpoint_key(participant, 2, 0x03);
    DDS_EntityKey_t request = endpoint_key(participant, 3, 0x04), reply = endpoint_key(participant, 4, 0x03);
    DDS_EntityKey_t plain = endpoint_key(participant, 5, READER_KIND);
};

// A participant with nodes shows them between itself and its writers and readers, and is named
// after them; what no node lists stays under it. ROS 2 names are shown, the built-in topics of
// ROS 2 hidden with the built-in entities, and a node left out of the next list goes as an
// entity that left does: shown as disposed, then forgotten by the retention sweep.
TEST_F(RosNodesFlow, NodesAreALevelBetweenTheParticipantAndItsEndpoints) {
    GtkWarnings warnings;
    const std::string participant_name = "Participant (/talker, /robot/listener)";
    EXPECT_EQ(view.cell(participant, COL_ENTITY), participant_name);
    EXPECT_EQ(node_cell("/talker", COL_ENTITY), "/talker");
    EXPECT_EQ(node_cell("/robot/listener", COL_ENTITY), "/robot/listener");
    EXPECT_EQ(view.parent_label(chatter), "/talker");
    EXPECT_EQ(view.parent_label(request), "/talker");
    EXPECT_EQ(view.parent_label(plain), participant_name);
    EXPECT_EQ(view.cell(chatter, COL_TOPIC), "/chatter");
    EXPECT_EQ(view.cell(chatter, COL_TYPE), "std_msgs/msg/String");
    EXPECT_EQ(view.cell(request, COL_TOPIC), "/add_two_ints (request)");
    EXPECT_EQ(view.cell(plain, COL_TOPIC), "plain");
    EXPECT_TRUE(view.shown(chatter));
    EXPECT_FALSE(view.shown(rosout)) << "rt/rosout is built in";
    GtkTreeIter shown_node;
    EXPECT_TRUE(node_row(view.view_model(), "/robot/listener", &shown_node)) << "a node without endpoints shows";


    GtkTreeIter row;
    // The same list again leaves each endpoint under the node it had.
    inject_node_list(participant, {talker(), listener()});  // the same list again: nothing moves
    settle();
    EXPECT_EQ(view.parent_label(chatter), "/talker");

    // The talker shuts down: its writers and readers go, and the next list leaves it out.
    for (const DDS_EntityKey_t &key : {chatter, rosout, reply}) dispose_writer(key);
    dispose_reader(request);
    inject_node_list(participant, {listener()}, 24);
    settle();
    EXPECT_EQ(view.cell(participant, COL_ENTITY), "Participant (/robot/listener)");
    EXPECT_EQ(node_cell("/talker", COL_FOREGROUND), "gray");
    EXPECT_FALSE(node_row(view.view_model(), "/talker", &row)) << "a node that left is hidden as disposed entities are";
    view.toggle("cb_show_disposed", true);
    EXPECT_TRUE(node_row(view.view_model(), "/talker", &row));
    EXPECT_EQ(view.parent_label(chatter), "/talker");

    // Sweeping at twice the retention ahead of now puts every disposed record past it, so the
    // talker node and its endpoints are dropped. The plain reader's parent keeps the shorter name.
    const std::chrono::seconds retention(60);
    sweep_records(orrery_monitor_get_instance(), EntityInfo::Clock::now() + retention * 2, retention);
    settle();
    EXPECT_EQ(node_cell("/talker", COL_ENTITY), "<no row>") << "the sweep forgets it";
    EXPECT_FALSE(view.has_row(chatter));
    EXPECT_EQ(view.parent_label(plain), "Participant (/robot/listener)");
    EXPECT_TRUE(warnings.messages().empty()) << warnings.messages().front();
}

// "Show DDS names" shows the wire names; the tooltip always has both.
TEST_F(RosNodesFlow, DdsNamesOnRequestAndBothNamesInTheTooltip) {
    GtkTreePath *row = view.view_path(&chatter);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(tooltip_of(view.tree_view(), row, column("entity_tree_column_topic")), "/chatter\nDDS topic: rt/chatter");
    view.toggle("cb_dds_names", true);
    EXPECT_EQ(view.cell(chatter, COL_TOPIC), "rt/chatter");
    EXPECT_EQ(view.cell(chatter, COL_TYPE), "std_msgs::msg::dds_::String_");
    EXPECT_EQ(tooltip_of(view.tree_view(), row, column("entity_tree_column_type")),
              "std_msgs::msg::dds_::String_\nROS 2 type: std_msgs/msg/String");
    EXPECT_EQ(tooltip_of(view.tree_view(), row, column("entity_tree_column_topic")), "rt/chatter\nROS 2 topic: /chatter");
    view.toggle("cb_dds_names", false);
    EXPECT_EQ(view.cell(chatter, COL_TOPIC), "/chatter");
    gtk_tree_path_free(row);
}

// The search finds a writer by its ROS 2 or its DDS name and by its node's name.
TEST_F(RosNodesFlow, SearchFindsRosNamesDdsNamesAndNodes) {
    struct Case {
        const char *text;
        bool chatter_shown, plain_shown;
    };
    const Case cases[] = {{"/chatter", true, false}, {"rt/chat", true, false}, {"std_msgs/msg", true, false},
                          {"talker", true, true}, {"demo::Plain", false, true}};
    GtkEntry *search = GTK_ENTRY(object("tree_search"));
    for (const Case &c : cases) {
        gtk_entry_set_text(search, c.text);
        // search-changed is emitted here, then the queued filtering is settled before rows are
        // read.
        g_signal_emit_by_name(search, "search-changed");
        settle();
        EXPECT_EQ(view.shown(chatter), c.chatter_shown) << c.text;
        EXPECT_EQ(view.shown(plain), c.plain_shown) << c.text << " (the participant's name holds every node's)";
    }
}

// A node's row selected: the detail panel lists what the node offers.
TEST_F(RosNodesFlow, TheDetailPanelOfANodeListsWhatItOffers) {
    GtkTreeIter row;
    ASSERT_TRUE(node_row(view.view_model(), "/talker", &row));
    GtkTreePath *path = gtk_tree_model_get_path(view.view_model(), &row);
    gtk_tree_view_set_cursor(view.tree_view(), path, nullptr, FALSE);
    gtk_tree_path_free(path);
    settle();
    EXPECT_EQ(status_text(),
                 "ROS 2 node /talker\nof Participant (/talker, /robot/listener)\n"
                 "\nPublishers:\n  /chatter: std_msgs/msg/String\n  /rosout: rcl_interfaces/msg/Log\n"
                 "\nSubscribers:\n  none\n"
                 "\nServices:\n  /add_two_ints: example_interfaces/srv/AddTwoInts\n"
                 "\nClients:\n  none\n");

    // A writer the list names comes later: the node's detail follows.
    DDS_EntityKey_t later = endpoint_key(participant, 7, 0x03);
    RosNode talking = talker();
    talking.writers.push_back(gid_of(later));
    inject_node_list(participant, {talking, listener()});
    settle();
    EXPECT_NE(status_text().find("1 listed writers and readers not discovered yet"), std::string::npos) << status_text();
    inject_writer(later, publication("rt/news", "std_msgs::msg::dds_::String_"));
    settle();
    EXPECT_NE(status_text().find("  /news: std_msgs/msg/String\n"), std::string::npos) << status_text();
    EXPECT_EQ(status_text().find("not discovered"), std::string::npos);
}

// The Matches section names a ROS 2 topic by both names, and a counterpart by its node.
TEST_F(RosNodesFlow, MatchesNameTheTopicAndTheCounterpartsNode) {
    auto matches_of = [&](const DDS_EntityKey_t &key) {
        GtkTreePath *path = view.view_path(&key);
        gtk_tree_view_set_cursor(view.tree_view(), path, nullptr, FALSE);
        gtk_tree_path_free(path);
        settle();
        return buffer_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(object("matches_info_textview"))));
    };
    // With no reader yet, the topic is named by its ROS 2 name with its DDS name in parentheses.
    // Once a reader listed by listener's node appears, it is named with that node and its
    // participant.
    EXPECT_EQ(matches_of(chatter), "Matches\n  no reader of '/chatter' (DDS topic 'rt/chatter')");
    DDS_EntityKey_t subscriber = endpoint_key(participant, 6, READER_KIND);
    inject_reader(subscriber, subscription("rt/chatter", "std_msgs::msg::dds_::String_"));
    RosNode listening = listener();
    listening.readers.push_back(gid_of(subscriber));
    inject_node_list(participant, {talker(), listening});
    settle();
    EXPECT_NE(matches_of(chatter).find("reader " + key_text(subscriber) + " of node /robot/listener of Participant"),
              std::string::npos)
        << matches_of(chatter);
}

}  // namespace
