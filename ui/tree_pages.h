// The pages above the entity trees: the stack of the host view and the Topics view with its
// switcher, the search entry that filters both, and the window's keys for them (Ctrl+1 the host
// view, Ctrl+2 the Topics view, Ctrl+F the search entry). Main thread only.
#pragma once

class UI;

// Connects the search entry and the keys of the UI's window; throws std::runtime_error
// ("Cannot get ...") when a widget is missing.
void connect_tree_pages(UI *ui);
// Disconnects the search entry from the UI, which is going.
void disconnect_tree_pages(UI *ui);
