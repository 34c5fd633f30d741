#pragma once

#include <functional>
#include <string>

#include "workpiece/work_edits.h"

// The workpiece edit commands of the workpiece menu: XYZ cut (32817), rotation and mirror (32826), move
// (32827), thinning (32896), paint all (32789) and remove paint (32790), pen-colour removal (32820), pen or
// paint emphasis (32894), the removed volume (32822) and the discoloration band of the display (32819). Each
// shows its dialog (the batch driver passes its parameter instead), takes the undo copy where the edit needs
// one, calls the grid edit and redraws. Each returns 1 when the workpiece (or the band) changed, 0 when
// nothing happened (no workpiece, cancelled, refused).

// The XYZ cut parameters (shown again next time).
struct XyzCutParams {
  ClipParams clip;
  double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
};

// The emphasis: the pen 1 to 7, or 99 for the paint, spread over width_mm from the cells that carry it.
struct EmphasisParams {
  int pen = 99;
  double width_mm = 3.0;
};

// The process-wide edit parameters the dialogs show again.
struct WorkEditParams {
  XyzCutParams cut;
  int rotate_op = 1;  // 1 +90, 2 180, 3 -90, 4 mirror X, 5 mirror Y
  MoveParams move;
  int pen_removal = 8;
  EmphasisParams emphasis;
};
extern WorkEditParams g_work_edit_params;

int work_cmd_xyz_cut();
// op 1 to 5 from the command line: no dialog, nothing drawn; 0 asks.
int work_cmd_rotate_mirror(int op);
// mode 1 shift or 2 position from the command line (g_work_edit_params.move holds the values); 0 asks.
int work_cmd_move(int mode);
int work_cmd_thinning();
int work_cmd_paint_all();
int work_cmd_paint_remove();
// pen 1 to 7 or 8 (all) from the command line; 0 asks. Another pen is refused.
int work_cmd_pen_remove(int pen);
// Whether a pen can be emphasised: 1 to 7, or 99 for the paint.
bool work_emphasis_pen_valid(int pen);
// pen 1 to 7 or 99 without a dialog (runs without display), with the remembered width; 0 asks. Another pen,
// or a width that is not above 0, is refused.
int work_cmd_emphasis(int pen);
// Computes the removed volume and shows it; 1 when shown.
int work_cmd_removed_volume();
int work_cmd_discoloration();

// The volume text of the dialog ("%.3f (Cubic mm)" or, in m3, the value * 1e-9 "%f (Cubic m)").
std::string work_volume_text(double volume_mm3, bool m3, bool english);

// Back to the start values (tests).
void work_edit_commands_reset();
