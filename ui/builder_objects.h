// Looking up the layout's objects by id, checked as the type the caller needs.
#pragma once

#include <gtk/gtk.h>

#include <stdexcept>

// The builder's object of that id, checked as the given type; std::runtime_error with the
// message otherwise.
inline GObject *builder_object(GtkBuilder *builder, const char *id, GType type, const char *message) {
    GObject *object = gtk_builder_get_object(builder, id);
    if (object == nullptr || !G_TYPE_CHECK_INSTANCE_TYPE(object, type)) throw std::runtime_error(message);
    return object;
}
