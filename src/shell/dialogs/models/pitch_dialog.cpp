/*
 * Lets the user set the work pitch and the move pitch, each by hand or automatically, directly on
 * a WorkPitchSettings. The two automatic flags are written on the click, while the numbers stay in
 * their fields until apply has had the pitches checked. Outside the dialog, pitch_command decides
 * what an accepted pitch does: without a workpiece the grid and the current tool take it at once,
 * with one the grid is left alone and the user is told when it counts.
 */
#include "shell/dialogs/models/pitch_dialog.h"

#include <climits>
#include <cstdio>

#include "common/language.h"
#include "common/tool_profile.h"
#include "shell/dialogs/dialog_numbers.h"
#include "shell/window/ui_notify.h"
#include "shell/actions/work_define.h"
#include "workpiece/work_grid.h"

PitchDialog::PitchDialog(WorkPitchSettings* s) : s_(s) {}

void PitchDialog::init(DialogItems& items) {
  dlg_set_real(items, kPitchWork, "%5.3f", s_->pitch_setting);
  items.set_checked(kPitchAuto, s_->pitch_auto);
  char budget[32];
  std::snprintf(budget, sizeof budget, "%10d", s_->auto_cells);
  items.set_text(kPitchBudget, budget);
  dlg_set_real(items, kPitchMin, "%5.3f", s_->min_pitch);
  dlg_set_real(items, kPitchMove, "%5.3f", s_->move_pitch);
  items.set_checked(kPitchMoveAuto, s_->move_auto);
  dlg_set_real(items, kPitchFactor, "%5.3f", s_->move_factor);
  update_states(items);
}

void PitchDialog::update_states(DialogItems& items) const {
  items.set_enabled(kPitchWork, !s_->pitch_auto);
  items.set_enabled(kPitchBudget, s_->pitch_auto);
  items.set_enabled(kPitchMin, s_->pitch_auto);
  items.set_enabled(kPitchMove, !s_->move_auto);
  items.set_enabled(kPitchFactor, s_->move_auto);
  const bool japanese = g_english == 0;
  items.set_visible(kPitchWorkProvisional, japanese && s_->pitch_auto);
  items.set_visible(kPitchMoveProvisional, japanese && s_->pitch_auto && s_->move_auto);
}

void PitchDialog::recompute_move(DialogItems& items) const {
  // With the automatic move pitch off, the value typed by hand must stay. With it on, a work pitch
  // of 0.5 and a factor of 2 show 1.000.
  if (!s_->move_auto) return;
  dlg_set_real(items, kPitchMove, "%5.3f",
               dlg_get_real(items, kPitchWork) * dlg_get_real(items, kPitchFactor));
}

void PitchDialog::item_event(DialogItems& items, int item, DialogEvent event) {
  // The box state goes straight into the settings, so Cancel does not bring the old flag back. The
  // states are renewed for either box, since the mark beside the move pitch depends on both flags.
  if (event == DialogEvent::clicked && (item == kPitchAuto || item == kPitchMoveAuto)) {
    (item == kPitchAuto ? s_->pitch_auto : s_->move_auto) = items.checked(item);
    update_states(items);
    recompute_move(items);
    return;
  }
  if (event == DialogEvent::text_changed) {
    // A change of kPitchMove itself starts nothing, so writing the product into that field cannot
    // set off another round.
    if (item == kPitchWork || item == kPitchFactor) recompute_move(items);
    return;
  }
  DialogLogic::item_event(items, item, event);
}

bool PitchDialog::apply(DialogItems& items) {
  const double pitch = dlg_get_real(items, kPitchWork);
  // The move pitch is read from its field even when automatic, so it has the three decimals shown:
  // 0.125 * 0.25 = 0.03125 is stored as 0.031.
  const double move = dlg_get_real(items, kPitchMove);
  if (!work_pitch_valid(pitch, move, true)) return false;
  // A budget beyond the int range is held at its end instead of wrapping.
  const double budget = dlg_get_real(items, kPitchBudget);
  // The limits are compared as double before the cast, because converting a double outside the int
  // range is undefined; 3e9 gives INT_MAX.
  s_->auto_cells = budget >= INT_MAX ? INT_MAX : budget <= INT_MIN ? INT_MIN : static_cast<int>(budget);
  s_->pitch_setting = pitch;
  s_->min_pitch = dlg_get_real(items, kPitchMin);
  s_->move_pitch = move;
  s_->move_factor = dlg_get_real(items, kPitchFactor);
  return true;
}

void pitch_take_setting_without_workpiece() {
  WorkGrid& g = g_work_grid;
  g.pitch = g_pitch_settings.pitch_setting;
  // pitch2 is a stored square and must be renewed with every change of pitch. Both callers check
  // first that no workpiece is allocated.
  g.pitch2 = g.pitch * g.pitch;
  tool_select(g_current_tool.pocket, 0, g.pitch);
}

void pitch_command() {
  PitchDialog logic(&g_pitch_settings);
  if (dialog_run(logic) != 1) return;
  if (!g_work_grid.allocated) {
    pitch_take_setting_without_workpiece();
  } else if (g_pitch_settings.pitch_setting != g_work_grid.pitch) {
    ui_message(ui_text("Work pitch is reflected, When redefining work.",
                       "被切削材の精度は、再定義時に反映されます。"),
               "MORVEX2000");
  }
}
