#pragma once

// Registers the handlers of every command family with the dispatcher. Called once, before the first
// command is dispatched; a new family adds its registration call in command_families.cpp.
void command_families_register();

// Registers the families that need the window (the options family); installed by the window's side at
// start-up (commands_options_register), unset in tests without a window.
extern void (*g_view_command_families)();

// The families of this folder.
void commands_run_register();          // the run commands and their continuations
void commands_files_register();        // NC program selection
void commands_options_register();      // stop modes, interference checks, save level, sound, block skip, exit
void commands_menus_register();        // display switches, definition files, memories, outputs, help
void commands_nc_register();           // the NC open dialog of the program selection
void commands_work_define_register();  // workpiece definitions, control point, pitch
void commands_work_edits_register();   // the workpiece edits: cut, rotate, move, thin, paint, pens, volume
