// The window's layout (GtkBuilder XML on one line, from main_window.ui) and style sheet (from
// style.css), embedded at build time.
#pragma once

extern const char *const BUILDER_STRING;
extern const char *const STYLE_STRING;
