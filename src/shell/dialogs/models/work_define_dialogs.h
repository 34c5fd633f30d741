#pragma once

#include "shell/dialogs/dialog_items.h"
#include "shell/actions/work_define.h"
#include "workpiece/work_setup.h"

// The dialogs of the two workpiece definitions: by two corner points (template 148) and by position and
// size relative to the work coordinate origin (template 275). Both carry a pitch field with a Detail button
// (the pitch dialog), the choice of the initial control point (saved at once) and the specified point with
// its set-and-save button.

inline constexpr int kTwoPointTemplate = 148;
inline constexpr int kOriginTemplate = 275;

// Shared items.
inline constexpr int kDefinePitch = 1171;
inline constexpr int kDefineDetail = 1172;
inline constexpr int kDefineCpFirst = 1181;  // radios 1181..1183: XY-min,Z-max / current / specify
inline constexpr int kDefineSpecifiedText = 1184;
inline constexpr int kDefineSetPoint = 1185;

// Two-point items: minimum X, Y, Z fields 1111..1113, maximum 1114..1116.
inline constexpr int kTwoPointMin = 1111;
inline constexpr int kTwoPointMax = 1114;

// Origin items per axis a (0 X, 1 Y, 2 Z) from kOriginAxis + 20 * a: the radios +1..+3 (mode -1, 0, 1), the
// size field +7, the low and high margin fields +8 and +9.
inline constexpr int kOriginAxis = 1200;
inline constexpr int kOriginRadio = 1;
inline constexpr int kOriginSize = 7;
inline constexpr int kOriginMarginLow = 8;
inline constexpr int kOriginMarginHigh = 9;
constexpr int origin_item(int axis, int offset) {
  return kOriginAxis + 20 * axis + offset;
}

// The controls both definition dialogs share.
class WorkDefineDialog : public DialogLogic {
 public:
  explicit WorkDefineDialog(WorkPitchSettings* pitch) : pitch_(pitch) {}
  void item_event(DialogItems& items, int item, DialogEvent event) override;

 protected:
  void init_shared(DialogItems& items) const;
  // The pitch field when the pitches are valid (else the warning and false, the dialog stays open).
  bool read_pitch(DialogItems& items, double* pitch) const;
  WorkPitchSettings* pitch_;

 private:
  void refresh_pitch(DialogItems& items) const;
  void set_point(DialogItems& items) const;
  void detail(DialogItems& items) const;
};

class TwoPointDialog : public WorkDefineDialog {
 public:
  // box_min, box_max: the corners (three values each); OK stores them and the pitch.
  TwoPointDialog(double* box_min, double* box_max, WorkPitchSettings* pitch);

  int template_id() const override { return kTwoPointTemplate; }
  void init(DialogItems& items) override;
  bool apply(DialogItems& items) override;

 private:
  double* min_;
  double* max_;
};

class OriginDialog : public WorkDefineDialog {
 public:
  // OK stores the modes, sizes, margins and the pitch.
  OriginDialog(OriginDefinition* d, WorkPitchSettings* pitch);

  int template_id() const override { return kOriginTemplate; }
  void init(DialogItems& items) override;
  void item_event(DialogItems& items, int item, DialogEvent event) override;
  bool apply(DialogItems& items) override;

  const int* working_modes() const { return mode_; }

 private:
  void show_mode(DialogItems& items, int axis) const;
  OriginDefinition* d_;
  int mode_[3];
};

// Commands 32787 and 32901: the dialog, then the definition and the view of the new workpiece.
void work_define_two_points_command();
void work_define_origin_command();
