/*
 * Starts and stops the whole program for UI tests. start points MONITOR_CONFIG at a written YAML
 * file, selects the in-process transport, then brings up configuration, logger, window and a
 * monitor fed through the adaptor's listener, asserting each step. TearDown settles first, so
 * pending samples and idle callbacks run before the window is deleted and the rest is shut down.
 */
#include "ui_fixture.h"

#include <norvadds/testing.h>

#include "../app/monitor_yaml.h"
#include "entity_rows.h"
#include "orrery_config.h"
#include "orrery_logger.h"
#include "orrery_monitor.h"
#include "ui_adaptor.h"

namespace ui_test {

std::string entity_cell(GtkBuilder *builder, GtkTreeModel *model, GtkTreeIter *row, int column) {
    // Counter cells are read as their named view column draws them; every other column, including
    // any column id not listed here, comes straight from the model.
    const ViewColumn drawn[] = {
        {"entity_tree_column_scount", COL_SCOUNT},
        {"entity_tree_column_ssize", COL_SSIZE},
        {"entity_tree_column_rcount", COL_RCOUNT},
        {"entity_tree_column_rsize", COL_RSIZE},
    };
    for (const auto &counter : drawn)
        if (counter.column == column)
            return rendered_text(GTK_TREE_VIEW_COLUMN(gtk_builder_get_object(builder, counter.id)), model, row);
    return text_at(model, row, column);
}

void UiTest::start(const std::string &log_level) {
    setenv("MONITOR_CONFIG", dir.write("monitor.yaml", monitor_yaml::valid(log_level)).c_str(), 1);
    test_support::use_inprocess_dds(dir);
    ASSERT_TRUE(orrery_config_init());
    ASSERT_TRUE(orrery_logger_init());
    ui = UI::get_instance();
    ASSERT_NE(ui, nullptr) << "no display: run under Xvfb";
    orrery_monitor_listener listener;
    ui_adaptor_get_default_listener(&listener);
    orrery_monitor_init(&listener);
    ASSERT_NE(orrery_monitor_get_instance(), nullptr);
}

void UiTest::settle() {
    norvadds_testing_flush();
    run_until_idle();
}

void UiTest::TearDown() {
    settle();
    delete ui;
    orrery_monitor_shutdown();
    orrery_config_shutdown();
    orrery_logger_shutdown();
    dds_DomainParticipantFactory_shutdown();
}

}  // namespace ui_test
