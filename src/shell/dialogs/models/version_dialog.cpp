/*
 * Shows product, system, memory and grid figures that it draws from the functions in
 * VersionSources, so the dialog itself reads no global except the language. init writes the fixed
 * figures once and starts a timer; each tick calls show_free, which renews the free memory and the
 * window count. A source function that is not set counts as zero.
 */
#include "shell/dialogs/models/version_dialog.h"

#include "common/language.h"
#include "common/number_text.h"
#include "common/os_facts.h"
#include "shell/app/program_state.h"
#include "workpiece/work_grid.h"

int (*g_version_window_count)() = nullptr;

VersionDialog::VersionDialog(VersionSources sources) : s_(std::move(sources)) {}

std::string version_kb_text(std::uint64_t kb) {
  return format_thousands(std::to_string(kb));
}

void VersionDialog::init(DialogItems& items) {
  if (g_english) items.set_title("Version/Environment");
  items.set_text(kVersionProduct, "MORVEX2000 Professional");
  // A mode other than 1 or 2 leaves the text of the template in place.
  if (s_.wheel_mode == 1) items.set_text(kVersionWheel, "(Wheel Type/98)");
  if (s_.wheel_mode == 2) items.set_text(kVersionWheel, "(Wheel Type/NT)");
  const std::uint64_t grid = s_.grid_bytes ? s_.grid_bytes() : 0;
  // The shift turns bytes into whole KB, rounding down: 1536 bytes show as 1. Zero is tested
  // before the shift, so a small grid shows 0 and not the text for no workpiece.
  items.set_text(kVersionWorkSize, grid == 0 ? "undefined " : version_kb_text(grid >> 10));
  items.set_text(kVersionOs, "OS: " + s_.os_name);
  const MemoryFigures m = s_.memory ? s_.memory() : MemoryFigures{};
  items.set_text(kVersionPhysicalTotal, version_kb_text(m.total_physical_kb));
  items.set_text(kVersionSwapTotal, version_kb_text(m.total_swap_kb));
  show_free(items);
  items.set_timer(kVersionTimer, 1000);
}

void VersionDialog::show_free(DialogItems& items) {
  const MemoryFigures m = s_.memory ? s_.memory() : MemoryFigures{};
  items.set_text(kVersionPhysicalFree, version_kb_text(m.free_physical_kb));
  items.set_text(kVersionSwapFree, version_kb_text(m.free_swap_kb));
  items.set_text(kVersionWindows, std::to_string(s_.window_count ? s_.window_count() : 0));
}

void VersionDialog::timer(DialogItems& items, int timer) {
  if (timer == kVersionTimer) show_free(items);
}

void VersionDialog::item_event(DialogItems& items, int item, DialogEvent event) {
  if (event == DialogEvent::clicked && (item == kDialogOk || item == kDialogCancel)) {
    // The timer is stopped before the dialog ends, so no tick can reach the items afterwards. OK
    // and Cancel are handled here without the base class, as there is nothing to apply.
    items.kill_timer(kVersionTimer);
    items.end(item == kDialogOk ? 1 : 0);
  }
}

VersionSources version_sources() {
  VersionSources s;
  s.wheel_mode = g_wheel_mode;
  s.os_name = g_os_info.name;
  // The mode and the name above are copied now, while these functions read the system and the
  // program anew at each call.
  s.memory = [] {
    double tp = 0, fp = 0, ts = 0, fs = 0, tv = 0, fv = 0;
    env_memory_status(tp, fp, ts, fs, tv, fv);
    // Written as v > 0 so that negative values and NaN both become 0 instead of being cast to an
    // unsigned type, which would be undefined.
    auto kb = [](double v) { return v > 0 ? static_cast<std::uint64_t>(v) : std::uint64_t{0}; };
    return MemoryFigures{kb(tp), kb(fp), kb(ts), kb(fs)};
  };
  // The pointer is tested at each call, so a function installed later is picked up.
  s.window_count = [] { return g_version_window_count ? g_version_window_count() : 0; };
  s.grid_bytes = [] { return work_grid_memory_size(); };
  return s;
}

void version_dialog_command() {
  VersionDialog logic(version_sources());
  dialog_run(logic);
}
