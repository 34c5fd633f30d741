#pragma once

#include "shell/dialogs/dialog_items.h"
#include "shell/dialogs/models/work_load_dialogs.h"

// The dialogs of the workpiece loads on the dialog framework: rotary swing (template 235), reverse (159) and
// merge (273). Each edits its model; OK copies the fields into it.

inline constexpr int kSwingTemplate = 235;
inline constexpr int kSwingAxisX = 1101;    // radio buttons X, Y, Z: 1101 + axis
inline constexpr int kSwingCentreX = 1121;  // centre fields X, Y, Z: 1121 + coordinate
inline constexpr int kSwingAngle = 1131;

inline constexpr int kReverseTemplate = 159;
inline constexpr int kReverseX = 1201;  // direction X (1), Y (2): 1200 + direction
inline constexpr int kReverseKeepPaint = 1211;
inline constexpr int kReverseKeepPen = 1212;
inline constexpr int kReverseKeepCut = 1213;

inline constexpr int kMergeTemplate = 273;
inline constexpr int kMergeHigher = 1301;
inline constexpr int kMergeLower = 1302;

class SwingDialog : public DialogLogic {
 public:
  explicit SwingDialog(SwingDialogModel* model) : m_(model), axis_(model->axis) {}
  int template_id() const override { return kSwingTemplate; }
  void init(DialogItems& items) override;
  void item_event(DialogItems& items, int item, DialogEvent event) override;
  bool apply(DialogItems& items) override;

 private:
  void show_axis(DialogItems& items);
  SwingDialogModel* m_;
  int axis_;
};

class ReverseDialog : public DialogLogic {
 public:
  explicit ReverseDialog(ReverseDialogModel* model) : m_(model), copy_(model->copy) {}
  int template_id() const override { return kReverseTemplate; }
  void init(DialogItems& items) override;
  void item_event(DialogItems& items, int item, DialogEvent event) override;
  bool apply(DialogItems& items) override;

 private:
  ReverseDialogModel* m_;
  PressLoad copy_;
};

class MergeDialog : public DialogLogic {
 public:
  explicit MergeDialog(MergeDialogModel* model) : m_(model), mode_(model->mode) {}
  int template_id() const override { return kMergeTemplate; }
  void init(DialogItems& items) override;
  void item_event(DialogItems& items, int item, DialogEvent event) override;
  bool apply(DialogItems& items) override;

 private:
  MergeDialogModel* m_;
  int mode_;
};

// Runs each dialog on its model; true on OK.
bool swing_dialog_run(SwingDialogModel* model);
bool reverse_dialog_run(ReverseDialogModel* model);
bool merge_dialog_run(MergeDialogModel* model);
