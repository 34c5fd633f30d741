#pragma once

#include "shell/batch/cmdline.h"
#include "workpiece/load_rotation.h"

// The small dialogs of the workpiece loads, as plain models: a working copy, what the dialog shows and
// enables, and what OK copies back. Their views are built by the dialog framework.

// Rotary swing (template 235): axis X / Y / Z, the centre, the angle in degrees.
struct SwingDialogModel {
  int axis = 0;
  double centre[3] = {0, 0, 0};
  double angle_deg = 90.0;
  bool z_available = true;  // the Z button is removed for DMF files and plug-in formats

  // Working copy from the remembered rotation; work_format 1 (DMF) or above 5 removes the Z button, and a
  // remembered Z axis then becomes X.
  void init(const LoadRotation& r, int work_format);
  // The centre field across the chosen axis is disabled (X disables X, and so on).
  bool centre_enabled(int coordinate) const { return coordinate != axis; }
  // Stores axis, centre and angle (with its sine and cosine) and switches the rotation on.
  void apply(LoadRotation* r) const;
};

// Reverse / press (template 159): direction 1 X, 2 Y, and three keep flags.
struct ReverseDialogModel {
  PressLoad copy;
  bool keep_boxes_enabled = true;  // disabled for the STL filter (work_format 2)

  void init(const PressLoad& p, int work_format);
  void apply(PressLoad* p) const;
};

// Merge (template 273): 1 the higher height wins, -1 the lower.
struct MergeDialogModel {
  int mode = 1;
  void init(int remembered) { mode = remembered == -1 ? -1 : 1; }
  void apply(int* remembered) const { *remembered = mode; }
};
