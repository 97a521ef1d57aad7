// The window and its views: the entity tree (host view) and the Topics view, switched above
// them, the QoS tree of the selected entity and the detail panel. One instance per process,
// made by get_instance; everything here runs on the GTK main thread.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "data_reader_info.h"
#include "data_writer_info.h"
#include "domain_participant_info.h"
#include "topic_verdicts.h"

class EntityTree;
class TopicTree;
class QosTree;
class DetailInfo;

class UI {
public:
    // The instance, made on the first call (GTK initialised, window built and shown); null when
    // the window cannot be made.
    static UI *get_instance();
    ~UI();
    UI(const UI &) = delete;
    UI &operator=(const UI &) = delete;

    // Runs the GTK main loop until the window is closed.
    void start();

    // Shows the record in the QoS tree and the detail panel; nothing happens for the record
    // already shown.
    void set_target(DomainParticipantInfo *participant);
    void set_target(DataWriterInfo *writer);
    void set_target(DataReaderInfo *reader);
    // Shows a ROS 2 node of the participant: the participant's QoS, the node in the detail panel.
    void set_target(DomainParticipantInfo *participant, const std::string &node_name);
    // Shows nothing in either.
    void reset_target();
    // The record is about to be deleted: shows nothing in either when they show it.
    void forget(const void *record);

    GtkBuilder *builder = nullptr;
    TopicVerdicts topic_verdicts;  // the match analysis per topic, read by the views
    EntityTree *entity_tree = nullptr;
    TopicTree *topic_tree = nullptr;
    QosTree *qos_tree = nullptr;
    DetailInfo *detail_info = nullptr;
    void *target = nullptr;  // the record shown, not owned
    std::string target_node;  // the ROS 2 node shown of the target participant, or empty

private:
    UI();
    template <typename Record>
    void show_target(Record *record);
    void destroy_views();
};

// Initialises GTK. A display server busy with other clients can refuse a connection for a
// moment, so a refused connection is tried again a few times before giving up.
bool init_gtk();

// Asks GDK for no OpenGL, unless the user chose otherwise in GDK_GL: the window draws none, and
// GDK's display set-up would load the GL driver (on a software display, a whole compiler), some
// 55 MiB and 30 ms before the first frame. GDK reads the setting when GTK's options are parsed
// or GTK is initialised, whichever comes first; init_gtk calls it.
void gdk_without_gl();

// Installs the embedded style sheet on the default screen.
void css_load();

// The "cursor-changed" handler of the entity tree and of the Topics view; data is the UI. A row
// without a key (a host, topic or type row) shows nothing.
void entity_tree_on_cursor_changed(GtkTreeView *view, void *data);
