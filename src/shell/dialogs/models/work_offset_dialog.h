#pragma once

#include "shell/dialogs/dialog_items.h"
#include "workpiece/work_offset.h"

// The offset dialog (template 238): the offset direction, the value and the two painted-cell flags. The
// flags change at once; OK stores the shape and the value.

inline constexpr int kOffsetTemplate = 238;
inline constexpr int kOffsetNormal = 1401;  // radio buttons Normal, Z-Axis, Horizon: 1400 + shape
inline constexpr int kOffsetValue = 1411;
inline constexpr int kOffsetPaintedOnly = 1421;
inline constexpr int kOffsetOutside = 1422;

class OffsetDialog : public DialogLogic {
 public:
  // undo_available: without undo buffers the shape starts as Z and Normal is disabled.
  OffsetDialog(OffsetParams* params, double* value_mm, bool undo_available);
  int template_id() const override { return kOffsetTemplate; }
  void init(DialogItems& items) override;
  void item_event(DialogItems& items, int item, DialogEvent event) override;
  bool apply(DialogItems& items) override;

 private:
  void show(DialogItems& items);
  OffsetParams* p_;
  double* value_;
  bool undo_;
  int shape_;
};

// Runs the dialog; true on OK.
bool offset_dialog_run(OffsetParams* params, double* value_mm, bool undo_available);
