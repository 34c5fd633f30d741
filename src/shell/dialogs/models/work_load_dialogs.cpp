/*
 * Carries remembered load settings into the dialog models, replacing values the dialogs cannot
 * show, and writes the accepted ones back.
 */
#include "shell/dialogs/models/work_load_dialogs.h"

#include <cmath>

void SwingDialogModel::init(const LoadRotation& r, int work_format) {
  axis = r.axis;
  for (int k = 0; k < 3; ++k) centre[k] = r.centre[k];
  // A remembered angle of 0 leaves the model's angle alone, 90 in a fresh one.
  if (r.angle_deg != 0.0) angle_deg = r.angle_deg;
  z_available = !(work_format == 1 || work_format > 5);
  if (!z_available && axis == 2) axis = 0;
}

void SwingDialogModel::apply(LoadRotation* r) const {
  r->on = 1;
  r->axis = axis;
  for (int k = 0; k < 3; ++k) r->centre[k] = centre[k];
  r->angle_deg = angle_deg;
  const double rad = angle_deg * 0.0174532925199433;
  r->sine = std::sin(rad);
  r->cosine = std::cos(rad);
}

void ReverseDialogModel::init(const PressLoad& p, int work_format) {
  copy = p;
  if (copy.direction != 2) copy.direction = 1;
  keep_boxes_enabled = work_format != 2;
}

void ReverseDialogModel::apply(PressLoad* p) const {
  const int on = p->on;
  *p = copy;
  // The dialog does not decide the on switch, so the target keeps its own.
  p->on = on;
}
