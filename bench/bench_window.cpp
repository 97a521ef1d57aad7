#include "bench_window.h"

#include "bench_setup.h"
#include "orrery_config.h"
#include "orrery_logger.h"
#include "orrery_monitor.h"
#include "ui_adaptor.h"

UI *start_inprocess_window(const char *folder) {
    configure_inprocess_monitor(folder);
    if (!orrery_config_init() || !orrery_logger_init()) return nullptr;
    UI *ui = UI::get_instance();
    if (ui == nullptr) return nullptr;
    orrery_monitor_listener listener;
    ui_adaptor_get_default_listener(&listener);
    orrery_monitor_init(&listener);
    return orrery_monitor_get_instance() != nullptr ? ui : nullptr;
}
