#include "shell/commands/command_dispatch.h"

#include <algorithm>
#include <unordered_map>

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include "nc/nc_state.h"
#include "platform/key_state.h"
#include "shell/commands/command_families.h"
#include "shell/run/run_controller.h"

CommandEnvironment g_command_env;
CommandViewHooks g_command_view_hooks;

namespace {

std::unordered_map<int, CommandHandler>& handlers() {
  static std::unordered_map<int, CommandHandler> table;
  return table;
}

CommandHandler g_fast_continuation;
bool g_families_registered = false;
bool g_exit_pending = false;

// The commands a run may not meet: selecting or reading what the run uses, and everything that
// reallocates, redefines or rewrites the grid. Greyed by id, so that inserted plug-in items never shift
// the set.
constexpr int kRunLocked[] = {kCmdNcSelect, kCmdNcSelectOptimumWork, kCmdCuttingReport,
                              // Workpiece loads, definitions and edits.
                              kCmdWorkLoadPlain, kCmdWorkLoadRotated, kCmdWorkLoadPressed,
                              kCmdWorkDefineTwoPoints, kCmdWorkDefineFromOrigin, kCmdWorkMerge,
                              kCmdWorkRotateMirror, kCmdWorkMove, kCmdWorkOffset, kCmdWorkXyzCut,
                              kCmdModifierFirst, kCmdModifierFirst + 1, kCmdModifierLast, kCmdWorkThinning,
                              // The offset memories of the controller file.
                              kCmdToolRadiusOffsets, kCmdToolLengthOffsets, kCmdWorkCoordinates,
                              // Definition files.
                              kCmdToolFile, kCmdControllerFile, kCmdMachineFile, kCmdNcCommentToggle, 0};

void ensure_families() {
  if (g_families_registered) return;
  g_families_registered = true;
  command_families_register();
}

void poll_until_run_ended(std::function<void()> done) {
  if (!g_command_env.run_active || !g_command_env.run_active()) return done();
  if (!QCoreApplication::instance()) return;
  // Timer events wait while the run's pump is inside; the next look comes after the run has unwound.
  QTimer::singleShot(50, QCoreApplication::instance(),
                     [done = std::move(done)]() mutable { poll_until_run_ended(std::move(done)); });
}

CommandEnvironment default_environment() {
  CommandEnvironment e;
  e.run_active = [] { return run_active(); };
  e.run_paused = [] { return g_nc_state.in.run_paused != 0 && run_mode_active(g_run.mode); };
  e.run_fast = [] { return g_run.fast != 0; };
  e.abort_paused = [] { run_abort_paused(); };
  e.abort_running = [] { key_state_raise_abort(); };
  e.after_command = [] {
    if (g_command_view_hooks.update_checks) g_command_view_hooks.update_checks();
  };
  e.when_run_ended = [](std::function<void()> done) { poll_until_run_ended(std::move(done)); };
  return e;
}

struct EnvironmentInit {
  EnvironmentInit() { g_command_env = default_environment(); }
} g_env_init;

bool env_true(const std::function<bool()>& f) {
  return f && f();
}

void run_handler(int id, std::intptr_t param) {
  auto it = handlers().find(id);
  if (it == handlers().end() || !it->second) return;
  // The handler may replace its own entry; it runs from a copy.
  CommandHandler handler = it->second;
  handler(id, param);
  if (g_command_env.after_command) g_command_env.after_command();
}

void exit_during_run(std::intptr_t param) {
  if (g_exit_pending) return;
  g_exit_pending = true;
  if (env_true(g_command_env.run_paused)) {
    if (g_command_env.abort_paused) g_command_env.abort_paused();
  } else if (g_command_env.abort_running) {
    g_command_env.abort_running();
  }
  auto finish = [param] {
    g_exit_pending = false;
    run_handler(kCmdExit, param);
  };
  if (!env_true(g_command_env.run_active)) return finish();
  if (g_command_env.when_run_ended) g_command_env.when_run_ended(finish);
}

}  // namespace

void command_register(int id, CommandHandler handler) {
  // The built-in families come first, so that a later registration replaces theirs.
  ensure_families();
  handlers()[id] = std::move(handler);
}

void command_register_range(int first, int last, CommandHandler handler) {
  ensure_families();
  for (int id = first; id <= last; ++id) handlers()[id] = handler;
}

void command_set_fast_continuation(CommandHandler handler) {
  g_fast_continuation = std::move(handler);
}

bool command_known(int id) {
  ensure_families();
  auto it = handlers().find(id);
  return it != handlers().end() && it->second;
}

bool command_locked_during_run(int id) {
  return id != 0 && std::find(std::begin(kRunLocked), std::end(kRunLocked), id) != std::end(kRunLocked);
}

const int* command_run_locked_ids() {
  return kRunLocked;
}

void main_command(int id, std::intptr_t param) {
  ensure_families();
  if (env_true(g_command_env.run_paused)) {
    // A paused run is continued by 32773 + RunMode (32879 + RunMode for the fast run); the same ids mean
    // something else when no run waits.
    if (env_true(g_command_env.run_fast)) {
      if (id > kCmdFastRunContinueBase && id <= kCmdFastRunContinueBase + 5) {
        if (g_fast_continuation) g_fast_continuation(id, param);
        return;
      }
    } else if (run_mode_active(run_mode_of_continuation(id))) {
      run_handler(id, param);
      return;
    }
  }
  if (env_true(g_command_env.run_active)) {
    if (command_locked_during_run(id)) return;
    if (id == kCmdExit) return exit_during_run(param);
  }
  run_handler(id, param);
}

void main_command_post(int id, std::intptr_t param) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return main_command(id, param);
  QMetaObject::invokeMethod(
      app, [id, param] { main_command(id, param); }, Qt::QueuedConnection);
}

void command_dispatch_reset() {
  handlers().clear();
  g_fast_continuation = nullptr;
  g_families_registered = false;
  g_exit_pending = false;
  g_command_env = default_environment();
}
