#include "shell/app/startup_steps.h"

#include "shell/actions/def_watch.h"
#include "shell/actions/editor_link.h"
#include "shell/plugins/plugin_host.h"
#include "shell/run/run_sync.h"

// Every step is listed; an empty entry is a module not written yet.
const StartupSteps g_startup_steps = {
    .plugin_load_all = plugin_load_all,
    .work_clear_file_names = nullptr,
    .cursors_create = nullptr,
    .stroke_buffers_alloc = nullptr,
    .sync_open_block = sync_open_block,

    .plugin_init_menus = plugin_init_menus,
    .ui_dialog_defaults_init = nullptr,
    .hand_menu_build = nullptr,
    .palette_create = nullptr,
    .tool_window_create = nullptr,

    .def_reload_changed = def_watch_request,

    .print_image_free = nullptr,
    .editor_close_at_exit = editor_close_at_exit,
    .plugin_free_all = plugin_free_all,

    .sync_close_block = sync_close_block,
    .gdi_delete_objects = nullptr,
    .stroke_buffers_free = nullptr,
    .plugin_unload_all = plugin_unload_all,
};
