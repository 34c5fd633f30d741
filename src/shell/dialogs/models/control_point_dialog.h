#pragma once

#include "shell/dialogs/dialog_items.h"

// The control point dialog (template 155): three coordinates labelled with the controller's axis letters.
// It edits the tool's control point (command 154) and the specified point of the definition dialogs.

inline constexpr int kControlPointTemplate = 155;
inline constexpr int kControlPointLabel = 1301;  // labels 1301..1303 (X, Y, Z)
inline constexpr int kControlPointField = 1311;  // fields 1311..1313

class ControlPointDialog : public DialogLogic {
 public:
  // point: three values; OK writes the fields' values into it.
  explicit ControlPointDialog(double* point);

  int template_id() const override { return kControlPointTemplate; }
  void init(DialogItems& items) override;
  bool apply(DialogItems& items) override;

 private:
  double* point_;
};

// Command 154: the dialog on the tool's control point; on OK the tool is drawn at the new point.
void control_point_command();
