// The whole program without its main loop: configuration, logger, the real window with its
// views, and the real monitor on the in-process transport feeding the window through the
// adaptor. Tests inject samples, flush, run the main loop until idle, and look at the window.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "test_support.h"
#include "ui.h"
#include "window_fixture.h"

namespace ui_test {

// A cell of an entity tree row (of the store or a model over it) as the builder's view shows
// it: the counter cells through their column's cell data function, the others from the model;
// "<unset>" when empty.
std::string entity_cell(GtkBuilder *builder, GtkTreeModel *model, GtkTreeIter *row, int column);

class UiTest : public ::testing::Test {
protected:
    void SetUp() override { start("info"); }
    void TearDown() override;
    void start(const std::string &log_level);
    // Every injected sample handled, then every queued idle callback run.
    void settle();
    GObject *object(const char *id) { return gtk_builder_get_object(ui->builder, id); }
    GtkTreeModel *model(const char *id) { return GTK_TREE_MODEL(object(id)); }

    test_support::TempDir dir;
    UI *ui = nullptr;
};

}  // namespace ui_test
