#pragma once

#include <cstdint>
#include <functional>

#include "shell/commands/command_ids.h"

// The program's single way in: every menu item, key, panel cell, dropped file, plug-in item, pop-up item
// and batch step becomes a command id handed to main_command. Command families register their handlers
// from their own files (command_register); the dispatcher only decides whether a command may run now.
//
// Rules, whatever the source of the command:
//  - while a run is paused, 32773 + RunMode continues it (32879 + RunMode a paused fast run);
//  - while a run is active or paused, the commands that reallocate or redefine the workpiece grid, select
//    the NC program or read definition files are refused (command_locked_during_run);
//  - Exit during a run aborts the run first; the exit follows once the run has unwound;
//  - ids without a handler are ignored.

// A command's handler: the id (so that one handler may serve a family) and the batch parameter (0 else).
using CommandHandler = std::function<void(int id, std::intptr_t param)>;

// Registers (or replaces) the handler of one id or of an inclusive range of ids.
void command_register(int id, CommandHandler handler);
void command_register_range(int first, int last, CommandHandler handler);

// The handler of a paused fast run's continuation (32879 + RunMode); unset: the continuation is ignored.
void command_set_fast_continuation(CommandHandler handler);

// True when a handler is registered for id.
bool command_known(int id);

// True for the ids refused while a run is active or paused; the menus grey exactly these during a run.
bool command_locked_during_run(int id);
// The ids of command_locked_during_run, for the menus (terminated by 0).
const int* command_run_locked_ids();

// Sent command: carried out now, before main_command returns.
void main_command(int id, std::intptr_t param = 0);

// Posted command: queued to the event loop and carried out when the loop next runs (keys, panel cells,
// the run continuation of timer 5). Without an application object it is carried out at once.
void main_command_post(int id, std::intptr_t param = 0);

// What the dispatcher needs of the rest of the shell; each has a default for the real program, tests
// replace them.
struct CommandEnvironment {
  std::function<bool()> run_active;     // a run is active or paused
  std::function<bool()> run_paused;     // a run is paused (returned to the message loop)
  std::function<bool()> run_fast;       // the active run is a fast run
  std::function<void()> abort_paused;   // ends a paused run
  std::function<void()> abort_running;  // asks a running run to abort (as the abort key does)
  std::function<void()> after_command;  // the common tail: menu check marks
  std::function<void(std::function<void()>)> when_run_ended;  // calls back once no run is active
};
extern CommandEnvironment g_command_env;

// What the dispatcher asks of the window, installed by it at start-up (kept apart from the environment, so
// that a reset keeps it); unset: nothing.
struct CommandViewHooks {
  std::function<void()> update_checks;  // the menus' check marks after each command
};
extern CommandViewHooks g_command_view_hooks;

// Back to no handlers and the default environment (tests).
void command_dispatch_reset();
