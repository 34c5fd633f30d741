#pragma once

#include "shell/dialogs/dialog_items.h"
#include "workpiece/work_setup.h"

// The pitch dialog (template 139): the work pitch or its automatic choice (cell budget, minimum pitch), the
// move pitch or its automatic choice (factor per work pitch).

inline constexpr int kPitchTemplate = 139;
inline constexpr int kPitchWork = 1401;
inline constexpr int kPitchAuto = 1402;
inline constexpr int kPitchBudget = 1403;
inline constexpr int kPitchMin = 1404;
inline constexpr int kPitchMove = 1405;
inline constexpr int kPitchMoveAuto = 1406;
inline constexpr int kPitchFactor = 1407;
inline constexpr int kPitchWorkProvisional = 1408;  // "(仮)" beside a pitch still to be chosen (Japanese)
inline constexpr int kPitchMoveProvisional = 1409;

class PitchDialog : public DialogLogic {
 public:
  // The automatic flags change in s at once when their boxes are clicked; OK checks the pitches and
  // stores budget, work pitch, minimum pitch, move pitch and factor.
  explicit PitchDialog(WorkPitchSettings* s);

  int template_id() const override { return kPitchTemplate; }
  void init(DialogItems& items) override;
  void item_event(DialogItems& items, int item, DialogEvent event) override;
  bool apply(DialogItems& items) override;

 private:
  void update_states(DialogItems& items) const;
  void recompute_move(DialogItems& items) const;
  WorkPitchSettings* s_;
};

// The pitch as the grid uses it when no workpiece exists yet: the work pitch setting, its square, and the
// tool made current for it.
void pitch_take_setting_without_workpiece();

// Command 138: the dialog; after OK the pitch is taken, or, with a workpiece of another pitch, the user is
// told that it applies at the next definition.
void pitch_command();
