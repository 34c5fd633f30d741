/*
 * Runs the two dialogs that define a workpiece, with a shared base for the pitch field, the
 * control point choice and the specified point. Corners, sizes, margins and origin modes reach the
 * caller only in apply, after read_pitch has accepted the pitch. The shared controls act at once
 * instead: the control point mode and the specified point go into g_settings while the dialog is
 * still open. A click is tried by the derived class first, then by WorkDefineDialog, and last by
 * DialogLogic.
 */
#include "shell/dialogs/models/work_define_dialogs.h"

#include <algorithm>
#include <cstdio>

#include "common/settings.h"
#include "platform/profile.h"
#include "shell/dialogs/models/control_point_dialog.h"
#include "shell/dialogs/dialog_numbers.h"
#include "shell/dialogs/models/pitch_dialog.h"
#include "workpiece/work_grid.h"

namespace {

// The format must take exactly three doubles. Text longer than the buffer is cut off by snprintf,
// not written past its end.
std::string point_text(const char* format, const double p[3]) {
  char buf[128];
  std::snprintf(buf, sizeof buf, format, p[0], p[1], p[2]);
  return buf;
}

void show_control_point_mode(DialogItems& items) {
  // A setting outside 0 to 2 is drawn as the nearest radio, so 7 marks the third; the setting
  // itself is not corrected here.
  const int mode = std::clamp(g_settings.new_control_point_define, 0, 2);
  for (int k = 0; k < 3; ++k) items.set_checked(kDefineCpFirst + k, k == mode);
}

}  // namespace

void WorkDefineDialog::init_shared(DialogItems& items) const {
  refresh_pitch(items);
  show_control_point_mode(items);
  items.set_text(kDefineSpecifiedText, point_text("( %.3f, %.3f, %.3f )", g_settings.specified_point_define));
}

void WorkDefineDialog::refresh_pitch(DialogItems& items) const {
  dlg_set_real(items, kDefinePitch, "%5.3f", pitch_->pitch_setting);
  items.set_enabled(kDefinePitch, !pitch_->pitch_auto);
}

bool WorkDefineDialog::read_pitch(DialogItems& items, double* pitch) const {
  const double p = dlg_get_real(items, kDefinePitch);
  // With the automatic pitch the field is only shown; the choice follows at the definition.
  if (!pitch_->pitch_auto && !work_pitch_valid(p, 0.0, true)) return false;
  *pitch = p;
  return true;
}

void WorkDefineDialog::set_point(DialogItems& items) const {
  double point[3];
  // The point dialog edits a local copy, so its Cancel leaves the setting untouched.
  std::copy(g_settings.specified_point_define, g_settings.specified_point_define + 3, point);
  ControlPointDialog logic(point);
  if (dialog_run(logic) != 1) return;
  // From here the new point counts even if the definition dialog is cancelled later. Memory keeps
  // the full values, while the profile gets the text with three decimals.
  std::copy(point, point + 3, g_settings.specified_point_define);
  const std::string text = point_text("(%.3f,%.3f,%.3f)", point);
  items.set_text(kDefineSpecifiedText, text);
  // Without a profile path the point lasts only in memory.
  if (!g_ini_path.empty()) profile_write_string("Define", "SPECIFIED POINT", text, g_ini_path);
}

void WorkDefineDialog::detail(DialogItems& items) const {
  PitchDialog logic(pitch_);
  // With a workpiece allocated, its grid keeps the pitch it was built with.
  if (dialog_run(logic) == 1 && !g_work_grid.allocated) pitch_take_setting_without_workpiece();
  // Done after Cancel too, because the pitch dialog may have changed pitch_auto by then, and that
  // flag decides whether the field here can be edited.
  refresh_pitch(items);
}

void WorkDefineDialog::item_event(DialogItems& items, int item, DialogEvent event) {
  if (event == DialogEvent::clicked) {
    if (item >= kDefineCpFirst && item < kDefineCpFirst + 3) {
      // Kept at once, also when the definition is cancelled.
      g_settings.new_control_point_define = item - kDefineCpFirst;
      show_control_point_mode(items);
      return;
    }
    if (item == kDefineSetPoint) return set_point(items);
    if (item == kDefineDetail) return detail(items);
  }
  DialogLogic::item_event(items, item, event);
}

TwoPointDialog::TwoPointDialog(double* box_min, double* box_max, WorkPitchSettings* pitch)
    : WorkDefineDialog(pitch), min_(box_min), max_(box_max) {}

void TwoPointDialog::init(DialogItems& items) {
  for (int k = 0; k < 3; ++k) {
    dlg_set_real(items, kTwoPointMin + k, "%8.3f", min_[k]);
    dlg_set_real(items, kTwoPointMax + k, "%8.3f", max_[k]);
  }
  init_shared(items);
}

bool TwoPointDialog::apply(DialogItems& items) {
  double pitch = 0;
  // Read before anything is stored, so a refused pitch leaves both corners as they were.
  if (!read_pitch(items, &pitch)) return false;
  for (int k = 0; k < 3; ++k) {
    min_[k] = dlg_get_real(items, kTwoPointMin + k);
    max_[k] = dlg_get_real(items, kTwoPointMax + k);
  }
  pitch_->pitch_setting = pitch;
  return true;
}

OriginDialog::OriginDialog(OriginDefinition* d, WorkPitchSettings* pitch) : WorkDefineDialog(pitch), d_(d) {
  // The modes are edited in mode_ and clamped, so that a stored value outside -1 to 1 still marks
  // a radio on its axis.
  for (int k = 0; k < 3; ++k) mode_[k] = std::clamp(d->mode[k], -1, 1);
}

void OriginDialog::show_mode(DialogItems& items, int axis) const {
  // Mode -1 sits at offset 1, mode 0 at 2 and mode 1 at 3.
  for (int m = -1; m <= 1; ++m) items.set_checked(origin_item(axis, kOriginRadio + 1 + m), m == mode_[axis]);
}

void OriginDialog::init(DialogItems& items) {
  for (int k = 0; k < 3; ++k) {
    show_mode(items, k);
    dlg_set_real(items, origin_item(k, kOriginSize), "%8.3f", d_->size[k]);
    dlg_set_real(items, origin_item(k, kOriginMarginLow), "%8.3f", d_->margin_low[k]);
    dlg_set_real(items, origin_item(k, kOriginMarginHigh), "%8.3f", d_->margin_high[k]);
  }
  init_shared(items);
}

void OriginDialog::item_event(DialogItems& items, int item, DialogEvent event) {
  if (event == DialogEvent::clicked) {
    for (int k = 0; k < 3; ++k) {
      const int first = origin_item(k, kOriginRadio);
      if (item >= first && item < first + 3) {
        // The reverse of show_mode: on axis 1 the radios start at 1221, so a click on 1223 gives
        // 1223 - 1221 - 1 = 1.
        mode_[k] = item - first - 1;
        show_mode(items, k);
        return;
      }
    }
  }
  WorkDefineDialog::item_event(items, item, event);
}

bool OriginDialog::apply(DialogItems& items) {
  double pitch = 0;
  // As in TwoPointDialog, the pitch is checked first, so the definition is stored as a whole or
  // not at all.
  if (!read_pitch(items, &pitch)) return false;
  for (int k = 0; k < 3; ++k) {
    d_->mode[k] = mode_[k];
    d_->size[k] = dlg_get_real(items, origin_item(k, kOriginSize));
    d_->margin_low[k] = dlg_get_real(items, origin_item(k, kOriginMarginLow));
    d_->margin_high[k] = dlg_get_real(items, origin_item(k, kOriginMarginHigh));
  }
  pitch_->pitch_setting = pitch;
  return true;
}
