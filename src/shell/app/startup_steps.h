#pragma once

// Start-up, window and shut-down steps whose modules are not all written yet, in one table. Each entry is the
// module's function, or empty while the module does not exist; a module that implements a step names its
// function in startup_steps.cpp, which also makes the linker take the module in.
struct StartupSteps {
  // Start-up.
  void (*plugin_load_all)() = nullptr;        // plug-in libraries and their entry points
  void (*work_clear_file_names)() = nullptr;  // the basic-model path and the workpiece file name
  void (*cursors_create)() = nullptr;         // the view cursors
  void (*stroke_buffers_alloc)() =
      nullptr;                          // the recorded-point buffers of the mouse tools (first joined byte 1)
  void (*sync_open_block)() = nullptr;  // the instance-sync block of "SYNC MODE"

  // Main window creation.
  void (*plugin_init_menus)() = nullptr;        // plug-in initialisation and menu items
  void (*ui_dialog_defaults_init)() = nullptr;  // stroke NC file name "morvex", white custom colours
  void (*hand_menu_build)() = nullptr;          // the hand-tool pop-up menu
  void (*palette_create)() = nullptr;           // the command palette ([Save] VIEW_P shows it)
  void (*tool_window_create)() = nullptr;       // the tool display window (when [Save] VIEW_T is 1)

  // Painting and activation.
  void (*def_reload_changed)() = nullptr;  // the definition watch

  // Main window end.
  void (*print_image_free)() = nullptr;      // a prepared print image
  void (*editor_close_at_exit)() = nullptr;  // a linked editor with [ExecEditor] CLOSE END "YES"
  void (*plugin_free_all)() = nullptr;       // every plug-in's FREE entry

  // Shut-down.
  void (*sync_close_block)() = nullptr;
  void (*gdi_delete_objects)() = nullptr;
  void (*stroke_buffers_free)() = nullptr;
  void (*plugin_unload_all)() = nullptr;
};
extern const StartupSteps g_startup_steps;

// Runs one step of the table; a step whose module is not written does nothing.
inline void startup_run(void (*step)()) {
  if (step) step();
}
