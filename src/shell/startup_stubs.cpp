/*
 * Empty weak definitions of start-up, window and shut-down steps, so that calls to them link and
 * do nothing until a module defines the step normally.
 */
#include "shell/startup_stubs.h"

#include "shell/cmdline.h"
#include "shell/main_window.h"

// A normal definition wins over a weak one without a duplicate-symbol error; two normal ones would
// still clash.
#define MORVEX_STAND_IN __attribute__((weak))

MORVEX_STAND_IN void plugin_load_all() {}
MORVEX_STAND_IN void work_clear_file_names() {}
MORVEX_STAND_IN void cursors_create() {}
MORVEX_STAND_IN void stroke_buffers_alloc() {}
MORVEX_STAND_IN void sync_open_block() {}

MORVEX_STAND_IN void plugin_init_menus() {}
MORVEX_STAND_IN void ui_dialog_defaults_init() {}
MORVEX_STAND_IN void hand_menu_build() {}
MORVEX_STAND_IN void palette_create() {}
MORVEX_STAND_IN void tool_window_create() {}

MORVEX_STAND_IN void def_reload_changed() {}

MORVEX_STAND_IN void print_image_free() {}
MORVEX_STAND_IN void editor_close_at_exit() {}
MORVEX_STAND_IN void plugin_free_all() {}

MORVEX_STAND_IN void sync_close_block() {}
MORVEX_STAND_IN void gdi_delete_objects() {}
MORVEX_STAND_IN void stroke_buffers_free() {}
MORVEX_STAND_IN void plugin_unload_all() {}
