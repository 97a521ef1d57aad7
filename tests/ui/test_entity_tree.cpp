// The entity tree: rows for hosts, participants, writers and readers, their visibility under
// the check buttons, status and colours, statistics cells, sorting, arrival order and texts
// from the network. First on a tree of its own fed with records put into a running monitor's
// registries, then through the whole program with samples injected.
#include <functional>
#include <memory>
#include <stdexcept>

#include "../monitor/monitor_fixture.h"
#include "bounded_text.h"
#include "entity_rows.h"
#include "entity_tree.h"
#include "record_lock.h"
#include "ui_fixture.h"
#include "ui_resources.h"

using namespace ui_test;
using namespace monitor_test;

namespace {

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

std::string key_text(const DDS_EntityKey_t &key) {
    char text[ENTITY_KEY_TEXT_LENGTH + 1];
    entity_key_tostr(&key, text);
    return text;
}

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
    explicit TreeReader(std::function<GtkBuilder *()> builder) : builder_(std::move(builder)) {}
    GtkTreeModel *store() const { return GTK_TREE_MODEL(gtk_builder_get_object(builder_(), "entity_tree_store")); }
    GtkTreeModel *view_model() const {
        return gtk_tree_view_get_model(GTK_TREE_VIEW(gtk_builder_get_object(builder_(), "entity_tree")));
    }
    bool has_row(const DDS_EntityKey_t &key) const {
        GtkTreeIter row;
        return find_entity_row(store(), nullptr, key_text(key), &row);
    }
    // A cell of the record's row in the store, "<unset>" when unset.
    std::string cell(const DDS_EntityKey_t &key, EntityColumn column) const {
        GtkTreeIter row;
        if (!find_entity_row(store(), nullptr, key_text(key), &row)) return "<no row>";
        return text_at(store(), &row, column);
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
    void toggle(const char *id, bool active) const {
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(gtk_builder_get_object(builder_(), id)), active);
        run_until_idle();
    }

private:
    std::function<GtkBuilder *()> builder_;
};

// --- A tree of its own, fed with records ---------------------------------------------------

class EntityTreeTest : public MonitorTest {
protected:
    void SetUp() override {
        MonitorTest::SetUp();
        ASSERT_TRUE(init_gtk()) << "no display: run under Xvfb";
        builder = gtk_builder_new_from_string(BUILDER_STRING, -1);
        tree = std::make_unique<EntityTree>(builder);
    }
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
    static void fill_from_discovery(DomainParticipantInfo *participant, const char *user_data) {
        dds_ParticipantBuiltinTopicData sample{};
        snprintf(reinterpret_cast<char *>(sample.user_data.value), sizeof sample.user_data.value, "%s", user_data);
        sample.user_data.size = static_cast<uint32_t>(strlen(user_data));
        participant->update(&sample);
    }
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
    std::unique_ptr<EntityTree> tree;
    TreeReader view{[this] { return builder; }};
};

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
        {"id=\"cb_builtin\"", "id=\"renamed\"", "Cannot get check button object"},
        {"id=\"cb_show_disposed\"", "id=\"renamed\"", "Cannot get check button object"},
    };
    for (const Case &c : cases) {
        std::string layout = BUILDER_STRING;
        size_t at = layout.find(c.replaced);
        ASSERT_NE(at, std::string::npos) << c.replaced;
        layout.replace(at, strlen(c.replaced), c.by);
        GtkBuilder *builder = gtk_builder_new_from_string(layout.c_str(), -1);
        EXPECT_EQ(error_of([&] { EntityTree tree(builder); }), c.message) << c.replaced;
        gtk_widget_destroy(GTK_WIDGET(gtk_builder_get_object(builder, "window")));
        g_object_unref(builder);
    }
}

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
        keys.push_back(endpoint_key(key, static_cast<uint8_t>(i + 1), cases[i].kind));
        update(add_endpoint<DataWriterInfo>(keys.back(), cases[i].type));
    }
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(view.shown(keys[i]), !cases[i].builtin) << cases[i].type;

    view.toggle("cb_builtin", true);
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_TRUE(view.shown(keys[i])) << cases[i].type;

    view.toggle("cb_builtin", false);
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(view.shown(keys[i]), !cases[i].builtin) << cases[i].type;
}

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
    for (const Case &c : cases)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(view.cell(c.key, columns[i]), c.changes[i]) << key_text(c.key) << i;

    view.toggle("cb_show_total", true);
    for (const Case &c : cases)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(view.cell(c.key, columns[i]), c.totals[i]) << key_text(c.key) << i;

    view.toggle("cb_show_total", false);
    for (const Case &c : cases)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(view.cell(c.key, columns[i]), c.changes[i]) << key_text(c.key) << i;
}

TEST_F(EntityTreeTest, ZeroSampleCountLeavesTheCellsAsTheyAre) {
    DDS_EntityKey_t key = participant_key(1, 1), writer_key = endpoint_key(key, 1, WRITER_KIND);
    update(add_participant(key));
    DataWriterInfo *writer = add_endpoint<DataWriterInfo>(writer_key);
    update(writer);

    writer->statistics.sent_sample_bytes = counter(500, 500);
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

TEST_F(EntityTreeTest, UnchangedValuesChangeNoRow) {
    DDS_EntityKey_t key = participant_key(1, 1), writer_key = endpoint_key(key, 1, WRITER_KIND);
    DomainParticipantInfo *participant = add_participant(key);
    update(participant);
    DataWriterInfo *writer = add_endpoint<DataWriterInfo>(writer_key);
    writer->incompatible_qos = true;
    update(writer);
    update(writer);  // the first update only inserts the row
    writer->statistics.sent_sample_count = counter(7, 7);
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
    EXPECT_EQ(changes.count(), 1);
}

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
    EXPECT_EQ(rows_of(view.store()).size(), 7u);
}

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
    TreeReader view{[this] { return ui->builder; }};
};

TEST_F(EntityTreeFlow, DiscoveredDomainFillsTheTree) {
    DDS_EntityKey_t first = participant_key(1, 1), second = participant_key(1, 2);
    DDS_EntityKey_t writer = endpoint_key(first, 1, WRITER_KIND), reader = endpoint_key(second, 1, READER_KIND);
    inject_participant(first, "name=talker;");
    inject_participant(second, "name=listener;");
    inject_writer(writer, publication("chat", "demo::Chat"));
    inject_reader(reader, subscription("chat", "demo::Chat"));
    settle();

    EXPECT_EQ(rows_of(view.store()), (std::vector<Row>{
                                          {0, "10.0.0.1", "<unset>"},
                                          {1, "Participant (talker)", key_text(first)},
                                          {2, "DataWriter", key_text(writer)},
                                          {1, "Participant (listener)", key_text(second)},
                                          {2, "DataReader", key_text(reader)},
                                      }));
    EXPECT_TRUE(view.shown(writer));
    EXPECT_TRUE(view.shown(reader));
}

TEST_F(EntityTreeFlow, WriterDiscoveredBeforeItsParticipantEndsUpUnderItsHost) {
    DDS_EntityKey_t key = participant_key(5, 1), writer = endpoint_key(key, 1, WRITER_KIND);
    inject_writer(writer, publication("chat", "demo::Chat"));
    settle();
    EXPECT_FALSE(view.has_row(writer));

    inject_participant(key, "name=late;");
    settle();
    EXPECT_EQ(view.parent_label(key), "10.0.0.5");
    EXPECT_EQ(view.parent_label(writer), "Participant (late)");
    EXPECT_TRUE(view.shown(writer));
}

TEST_F(EntityTreeFlow, DescriptionBeforeDiscoveryDoesNotStrandTheParticipant) {
    DDS_EntityKey_t key = participant_key(6, 1), reader = endpoint_key(key, 1, READER_KIND);
    inject_participant_description(key, 7, "name=early;");
    inject_reader(reader, subscription("chat", "demo::Chat"));
    settle();
    EXPECT_FALSE(view.has_row(key));

    inject_participant(key, "name=early;");
    settle();
    EXPECT_EQ(view.parent_label(key), "10.0.0.6");
    EXPECT_EQ(view.cell(key, COL_ENTITY), "Participant (early): 7");
    EXPECT_EQ(view.parent_label(reader), "Participant (early): 7");
}

TEST_F(EntityTreeFlow, IncompatibleQosTurnsRowsGold) {
    DDS_EntityKey_t talker = participant_key(1, 1), listener = participant_key(1, 2);
    DDS_EntityKey_t writer = endpoint_key(talker, 1, WRITER_KIND), reader = endpoint_key(listener, 1, READER_KIND);
    DDS_EntityKey_t clean_writer = endpoint_key(talker, 2, WRITER_KIND);
    inject_participant(talker, "name=talker;");
    inject_participant(listener, "name=listener;");
    dds_PublicationBuiltinTopicData offered = publication("chat", "demo::Chat");
    offered.reliability.kind = dds_BEST_EFFORT_RELIABILITY_QOS;
    dds_SubscriptionBuiltinTopicData requested = subscription("chat", "demo::Chat");
    requested.reliability.kind = dds_RELIABLE_RELIABILITY_QOS;
    inject_writer(writer, offered);
    inject_reader(reader, requested);
    settle();

    for (const DDS_EntityKey_t &key : {writer, reader}) {
        EXPECT_EQ(view.cell(key, COL_STATUS), "Incompatible QoS") << key_text(key);
        EXPECT_EQ(view.cell(key, COL_BACKGROUND), "#FFD700") << key_text(key);
    }
    EXPECT_EQ(view.cell(talker, COL_BACKGROUND), "#FFD700");
    EXPECT_EQ(view.cell(listener, COL_BACKGROUND), "#FFD700");

    inject_writer(clean_writer, publication("other", "demo::Other"));
    inject_writer(writer, offered);
    inject_participant(talker, "name=talker;");
    settle();
    EXPECT_EQ(view.cell(clean_writer, COL_BACKGROUND), "<unset>");
    EXPECT_EQ(view.cell(talker, COL_BACKGROUND), "#FFD700");
    EXPECT_EQ(view.cell(writer, COL_BACKGROUND), "#FFD700");
}

TEST_F(EntityTreeFlow, StatisticsReachTheirRows) {
    DDS_EntityKey_t key = participant_key(1, 1);
    DDS_EntityKey_t writer = endpoint_key(key, 1, WRITER_KIND), reader = endpoint_key(key, 2, READER_KIND);
    inject_participant(key, "name=talker;");
    inject_writer(writer, publication("chat", "demo::Chat"));
    inject_reader(reader, subscription("chat", "demo::Chat"));
    settle();

    DDSMonitoring_SimpleDomainParticipantEntityStatistics participant_stat{};
    participant_stat.sent_sample_count = counter(10, 1);
    participant_stat.sent_sample_bytes = counter(100, 10);
    DDSMonitoring_SimpleDataWriterEntityStatistics writer_stat{};
    writer_stat.sent_sample_count = counter(30, 3);
    writer_stat.sent_sample_bytes = counter(300, 30);
    DDSMonitoring_SimpleDataReaderEntityStatistics reader_stat{};
    reader_stat.recv_sample_count = counter(40, 4);
    reader_stat.recv_sample_bytes = counter(400, 40);
    inject_participant_statistics(key, participant_stat);
    inject_writer_statistics(writer, writer_stat);
    inject_reader_statistics(reader, reader_stat);
    settle();

    EXPECT_EQ(view.cell(key, COL_SCOUNT), "1");
    EXPECT_EQ(view.cell(key, COL_RCOUNT), "<unset>");
    EXPECT_EQ(view.cell(writer, COL_SSIZE), "30");
    EXPECT_EQ(view.cell(reader, COL_RCOUNT), "4");
    EXPECT_EQ(view.cell(reader, COL_SCOUNT), "<unset>");

    view.toggle("cb_show_total", true);
    EXPECT_EQ(view.cell(key, COL_SSIZE), "100");
    EXPECT_EQ(view.cell(writer, COL_SCOUNT), "30");
    EXPECT_EQ(view.cell(reader, COL_RSIZE), "400");
}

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

}  // namespace
