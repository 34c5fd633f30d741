#pragma once

// Start-up, window and shut-down steps whose modules are not written yet. Each is defined as a weak
// stand-in in startup_stubs.cpp that does nothing (or the least the start-up needs); the module that
// implements a step defines it for real, which replaces the stand-in at link time, and deletes its line here
// and there.

// Start-up.

void plugin_load_all();        // plug-in libraries and their entry points
void work_clear_file_names();  // the basic-model path and the workpiece file name
void cursors_create();         // the view cursors
void stroke_buffers_alloc();   // the recorded-point buffers of the mouse tools (first joined byte 1)
void sync_open_block();        // the instance-sync block of "SYNC MODE"

// Main window creation.
void plugin_init_menus();        // plug-in initialisation and menu items
void ui_dialog_defaults_init();  // stroke NC file name "morvex", white custom colours
void hand_menu_build();          // the hand-tool pop-up menu
void palette_create();           // the command palette ([Save] VIEW_P shows it)
void tool_window_create();       // the tool display window (when [Save] VIEW_T is 1)

// Painting and activation.
void def_reload_changed();  // the definition watch

// Main window end.
void print_image_free();      // a prepared print image
void editor_close_at_exit();  // a linked editor with [ExecEditor] CLOSE END "YES"
void plugin_free_all();       // every plug-in's FREE entry

// Shut-down.
void sync_close_block();
void gdi_delete_objects();
void stroke_buffers_free();
void plugin_unload_all();
