#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "shell/dialogs/dialog_items.h"

// The version and environment dialog (template 103, command 104): the product line, the wheel support,
// the operating system, memory and swap figures, the program's own window count and the memory of the
// workpiece grid. The free figures and the window count refresh once a second (timer 1 of the dialog)
// while it is open; nothing it shows changes any state.

inline constexpr int kVersionTemplate = 103;
inline constexpr int kVersionWheel = 1087;
inline constexpr int kVersionProduct = 1088;
inline constexpr int kVersionOs = 1089;
inline constexpr int kVersionPhysicalTotal = 1274;
inline constexpr int kVersionPhysicalFree = 1275;
inline constexpr int kVersionSwapTotal = 1276;
inline constexpr int kVersionSwapFree = 1277;
inline constexpr int kVersionWindows = 1278;
inline constexpr int kVersionWorkSize = 1279;
inline constexpr int kVersionTimer = 1;

// Memory figures in KB.
struct MemoryFigures {
  std::uint64_t total_physical_kb = 0, free_physical_kb = 0, total_swap_kb = 0, free_swap_kb = 0;
};

// Where the dialog's figures come from; the defaults read the system and the program.
struct VersionSources {
  int wheel_mode = 0;  // 1 legacy driver, 2 the window system's wheel events, 0 none found
  std::string os_name;
  std::function<MemoryFigures()> memory;
  std::function<int()> window_count;          // the program's other top-level windows
  std::function<std::uint64_t()> grid_bytes;  // 0 without a workpiece
};

class VersionDialog : public DialogLogic {
 public:
  explicit VersionDialog(VersionSources sources);
  int template_id() const override { return kVersionTemplate; }
  void init(DialogItems& items) override;
  void timer(DialogItems& items, int timer) override;
  void item_event(DialogItems& items, int item, DialogEvent event) override;

 private:
  void show_free(DialogItems& items);
  VersionSources s_;
};

// A count of KB in groups of three digits ("16,777,216").
std::string version_kb_text(std::uint64_t kb);

// The default sources: the wheel mode, the system name, env_memory_status, the window count hook.
VersionSources version_sources();
// The program's other top-level windows, installed by the window's side (unset: 0).
extern int (*g_version_window_count)();

// Command 104.
void version_dialog_command();
