/*
 * Holds the logic of the dialogs for editing an existing workpiece: cut, rotate, move, thin, pen
 * removal, emphasis, volume and discoloration. Most keep a choice in a member while open and store
 * it through the caller's pointer in apply; the XYZ cut writes its limits and levels to the
 * caller's parameters during editing, and pen removal ends on the click itself.
 * work_edit_dialogs_default wraps each dialog in a function, and g_work_edit_dialogs holds that
 * set. Those functions take the grid data at the moment a dialog is opened.
 */
#include "shell/dialogs/models/work_edit_dialogs.h"

#include <cmath>

#include "common/colors.h"
#include "common/settings.h"
#include "shell/dialogs/dialog_numbers.h"
#include "shell/window/ui_notify.h"
#include "shell/actions/work_edit_commands.h"
#include "workpiece/work_difference.h"
#include "workpiece/work_edits.h"
#include "workpiece/work_grid.h"

namespace {

// Packs the parts with red highest: red 255, green 128 and blue 0 give 0xFF8000.
std::uint32_t rgb_of(ColorRef c) {
  return (std::uint32_t(color_red(c)) << 16) | (std::uint32_t(color_green(c)) << 8) |
         std::uint32_t(color_blue(c));
}

void warn(const char* english, const char* japanese) {
  ui_message(ui_text(english, japanese), "MORVEX2000");
}

}  // namespace

// XYZ cut. Limit k: 0 XMAX, 1 YMAX, 2 XMIN, 3 YMIN.

XyzCutDialog::XyzCutDialog(XyzCutParams* params, const XyzCutGrid& grid) : p_(params), grid_(grid) {}

// Returns a reference into *p_, so an assignment to limit(k) changes the caller's parameters at
// once, before OK.
double& XyzCutDialog::limit(int k) {
  return k == 0 ? p_->x_max : k == 1 ? p_->y_max : k == 2 ? p_->x_min : p_->y_min;
}

// The grid border that belongs to limit k: 0 and 1 take the X and Y maximum, 2 and 3 the X and Y
// minimum.
double XyzCutDialog::edge(int k) const {
  return k < 2 ? grid_.max[k] : grid_.min[k - 2];
}

void XyzCutDialog::init(DialogItems& items) {
  dlg_set_real(items, kXyzZCut, "%12.5f", p_->clip.cut_level);
  dlg_set_real(items, kXyzZMin, "%12.5f", p_->clip.z_min);
  items.set_checked(kXyzCutToBottom, p_->clip.cut_to_bottom != 0);
  items.set_checked(kXyzBottomToMin, p_->clip.bottom_to_min != 0);
  for (int k = 0; k < 4; ++k) {
    items.set_checked(kXyzCheck + k, on_[k]);
    items.set_enabled(kXyzField + k, on_[k]);
    items.set_enabled(kXyzSpin + k, on_[k]);
    dlg_set_real(items, kXyzField + k, "%9.3f", limit(k));
  }
}

// Moves one limit by a pitch. k % 2 is the axis, k < 2 means a maximum, and the opposite limit of
// the same axis is two places away.
void XyzCutDialog::spin(DialogItems& items, int k, bool up) {
  const double p = grid_.pitch;
  double& v = limit(k);
  const int axis = k % 2;
  const bool is_max = k < 2;
  const double other = is_max ? limit(k + 2) : limit(k - 2);
  const double next = v + (up ? p : -p);
  // Only a step outwards is tested against the grid border, so a limit beyond it can still be
  // brought back. The 1e-9 lets a limit land on the border despite rounding in the sum.
  if (is_max ? (up && next > grid_.max[axis] + 1e-9) : (!up && next < grid_.min[axis] - 1e-9)) {
    warn("It cannot enlarge.", "大きくすることは出来ません");
    return;
  }
  // The rectangle keeps at least one pitch across.
  if (is_max ? (!up && next <= other + p - 1e-9 && next < v) : (up && next >= other - p + 1e-9)) return;
  v = next;
  dlg_set_real(items, kXyzField + k, "%9.3f", v);
}

// Brings the typed limits into the grid and onto its steps. Maxima come first and each result is
// written back to its field, so the minima are then measured against the corrected maxima.
void XyzCutDialog::correct_limits(DialogItems& items) {
  const double p = grid_.pitch;
  for (int k = 0; k < 4; ++k) {
    // A limit that is switched off is not read from its field; it already holds the border value.
    if (!on_[k]) continue;
    const int axis = k % 2;
    const double lo = grid_.min[axis];
    double v = dlg_get_real(items, kXyzField + k);
    if (k < 2) {
      // The opposite limit comes from its field when it is on, since typed text has not reached
      // limit() yet.
      const double other = on_[k + 2] ? dlg_get_real(items, kXyzField + k + 2) : limit(k + 2);
      if (v > grid_.max[axis])
        v = grid_.max[axis];
      else if (v < other + p)
        v = other + p;
      else
        v = lo + p * std::trunc((v - lo) / p + 0.5);
    } else {
      const double other = on_[k - 2] ? dlg_get_real(items, kXyzField + k - 2) : limit(k - 2);
      if (v < lo)
        v = lo;
      else if (v > other - p)
        v = other - p;
      else
        v = lo + p * std::trunc((v - lo) / p + 0.5);
    }
    limit(k) = v;
    dlg_set_real(items, kXyzField + k, "%9.3f", v);
  }
}

void XyzCutDialog::item_event(DialogItems& items, int item, DialogEvent event) {
  // k is worked out for any item and means something only once the range 0 to 3 has been tested.
  const int k = item - kXyzSpin;
  if ((event == DialogEvent::spin_up || event == DialogEvent::spin_down) && k >= 0 && k < 4) {
    // The typed text is taken over first, so the arrow starts from what the user sees.
    limit(k) = dlg_get_real(items, kXyzField + k);
    spin(items, k, event == DialogEvent::spin_up);
    return;
  }
  if (event == DialogEvent::text_changed) {
    // Only the two Z levels follow the typing; typed X and Y limits wait for a spin or for
    // correct_limits.
    if (item == kXyzZCut) p_->clip.cut_level = static_cast<float>(dlg_get_real(items, kXyzZCut));
    if (item == kXyzZMin) p_->clip.z_min = static_cast<float>(dlg_get_real(items, kXyzZMin));
    return;
  }
  if (event != DialogEvent::clicked) return;
  if (item == kXyzCutToBottom || item == kXyzBottomToMin) {
    int& flag = item == kXyzCutToBottom ? p_->clip.cut_to_bottom : p_->clip.bottom_to_min;
    flag = flag ? 0 : 1;
    items.set_checked(item, flag != 0);
    return;
  }
  const int c = item - kXyzCheck;
  if (c >= 0 && c < 4) {
    on_[c] = !on_[c];
    // Switching a limit off puts it back to the grid border, so that side no longer restricts the
    // cut. Switching it on again starts from there.
    if (!on_[c]) limit(c) = edge(c);
    items.set_checked(item, on_[c]);
    items.set_enabled(kXyzField + c, on_[c]);
    items.set_enabled(kXyzSpin + c, on_[c]);
    dlg_set_real(items, kXyzField + c, "%9.3f", limit(c));
    return;
  }
  DialogLogic::item_event(items, item, event);
}

bool XyzCutDialog::apply(DialogItems& items) {
  // The limits are corrected even when the Z test below then keeps the dialog open.
  correct_limits(items);
  const float u = static_cast<float>(dlg_get_real(items, kXyzZCut));
  const float l = static_cast<float>(dlg_get_real(items, kXyzZMin));
  // Compared as float, the type that is stored, so two levels that differ only beyond float
  // precision count as equal and are refused.
  if (!(l < u)) {
    warn("Z-Min VALUE must be below Z-Cut VALUE.", "Z-Min VALUEはZ-Cut VALUEより小さくして下さい。");
    return false;
  }
  p_->clip.cut_level = u;
  p_->clip.z_min = l;
  return true;
}

// Rotation and mirror.

void RotateDialog::init(DialogItems& items) {
  // An operation outside 1 to 5 starts as 1. The radios lie at kRotateFirst + 1 to + 5, so
  // kRotateFirst itself is none of them.
  chosen_ = *op_ >= 1 && *op_ <= 5 ? *op_ : 1;
  for (int k = 1; k <= 5; ++k) items.set_checked(kRotateFirst + k, k == chosen_);
}

void RotateDialog::item_event(DialogItems& items, int item, DialogEvent event) {
  const int k = item - kRotateFirst;
  if (event == DialogEvent::clicked && k >= 1 && k <= 5) {
    chosen_ = k;
    for (int j = 1; j <= 5; ++j) items.set_checked(kRotateFirst + j, j == chosen_);
    return;
  }
  DialogLogic::item_event(items, item, event);
}

bool RotateDialog::apply(DialogItems&) {
  *op_ = chosen_;
  return true;
}

// Move.

void MoveDialog::show(DialogItems& items) {
  items.set_checked(kMoveShift, mode_ == 1);
  items.set_checked(kMovePosition, mode_ != 1);
  for (int a = 0; a < 3; ++a) {
    items.set_enabled(kMoveShiftField + a, mode_ == 1);
    items.set_enabled(kMovePositionField + a, mode_ != 1);
  }
}

void MoveDialog::init(DialogItems& items) {
  // Any mode other than 1 is taken as 2, the position.
  mode_ = p_->mode == 1 ? 1 : 2;
  for (int a = 0; a < 3; ++a) {
    dlg_set_real(items, kMoveShiftField + a, "%8.3f", p_->shift[a]);
    dlg_set_real(items, kMovePositionField + a, "%8.3f", p_->position[a]);
  }
  show(items);
}

void MoveDialog::item_event(DialogItems& items, int item, DialogEvent event) {
  if (event == DialogEvent::clicked && (item == kMoveShift || item == kMovePosition)) {
    mode_ = item == kMoveShift ? 1 : 2;
    show(items);
    return;
  }
  DialogLogic::item_event(items, item, event);
}

bool MoveDialog::apply(DialogItems& items) {
  // Only the active group is read and stored; text typed in the other group is dropped and its old
  // values remain.
  double* values = mode_ == 1 ? p_->shift : p_->position;
  const int first = mode_ == 1 ? kMoveShiftField : kMovePositionField;
  for (int a = 0; a < 3; ++a) values[a] = dlg_get_real(items, first + a);
  p_->mode = mode_;
  return true;
}

// Thinning.

std::string work_group_digits(long long value) {
  const bool negative = value < 0;
  // The magnitude is formed in unsigned arithmetic, because negating the smallest long long as a
  // signed value would overflow.
  unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(value) : value;
  std::string digits = std::to_string(v);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

void ThinDialog::init(DialogItems& items) {
  x_add_ = s_->keep_last_x;
  y_add_ = s_->keep_last_y;
  // The count starts at 2 at least, the smallest that apply accepts.
  items.set_text(kThinCount, std::to_string(std::max(2, s_->factor)));
  items.set_checked(kThinXAdd, x_add_ != 0);
  items.set_checked(kThinXCut, x_add_ == 0);
  items.set_checked(kThinYAdd, y_add_ != 0);
  items.set_checked(kThinYCut, y_add_ == 0);
  items.set_timer(kThinTimer, 100);
  // Called once by hand so that the sizes appear at once and not only after the first 100 ms.
  timer(items, kThinTimer);
}

// Polls the count field and works out both file sizes from it, so typing, spinning and the add or
// cut choice need no update of their own. The timer id is ignored.
void ThinDialog::timer(DialogItems& items, int) {
  double c = dlg_get_real(items, kThinCount);
  // Here a count below 2 is taken as 1 and a large one is held at 1e9, which fits an int; the
  // field itself is not changed.
  const int count = c < 2 ? 1 : c > 1e9 ? 1000000000 : static_cast<int>(c);
  const std::int64_t f = work_thin_count(grid_.nx, count, x_add_ != 0);
  const std::int64_t g = work_thin_count(grid_.ny, count, y_add_ != 0);
  items.set_text(kThinDmfSize, work_group_digits(work_thin_dmf_bytes(f, g, grid_.save_level)));
  items.set_text(kThinDmeSize, work_group_digits(work_thin_dme_bytes(f, g, grid_.z_span, count)));
}

void ThinDialog::item_event(DialogItems& items, int item, DialogEvent event) {
  if (item == kThinSpin && (event == DialogEvent::spin_up || event == DialogEvent::spin_down)) {
    const double c = dlg_get_real(items, kThinCount);
    // The cap leaves room for the ++ below without overflow.
    int count = c > 1e9 ? 1000000000 : c < 0 ? 0 : static_cast<int>(c);
    if (event == DialogEvent::spin_up)
      ++count;
    else if (count > 2)
      --count;
    items.set_text(kThinCount, std::to_string(count));
    return;
  }
  // The range tests rely on the four ids standing in the order X add, X cut, Y add, Y cut.
  if (event == DialogEvent::clicked && item >= kThinXAdd && item <= kThinYCut) {
    int& flag = item <= kThinXCut ? x_add_ : y_add_;
    flag = item == kThinXAdd || item == kThinYAdd ? 1 : 0;
    items.set_checked(item <= kThinXCut ? kThinXAdd : kThinYAdd, flag != 0);
    items.set_checked(item <= kThinXCut ? kThinXCut : kThinYCut, flag == 0);
    return;
  }
  // Stopped before the base class handles the click, because that may close the dialog.
  if (event == DialogEvent::clicked && (item == kDialogOk || item == kDialogCancel))
    items.kill_timer(kThinTimer);
  DialogLogic::item_event(items, item, event);
}

bool ThinDialog::apply(DialogItems& items) {
  const double c = dlg_get_real(items, kThinCount);
  if (!(c >= 2)) {
    ui_message("2以上の値を設定して下さい。", "間引き数エラー");
    items.set_text(kThinCount, "2");
    // The click on OK has already stopped the timer, so it is started again for a dialog that
    // stays open.
    items.set_timer(kThinTimer, 100);
    return false;
  }
  s_->factor = c > 1e9 ? 1000000000 : static_cast<int>(c);
  s_->keep_last_x = x_add_;
  s_->keep_last_y = y_add_;
  return true;
}

// Pen removal.

void PenRemoveDialog::init(DialogItems& items) {
  for (int pen = 1; pen <= 7; ++pen)
    items.set_color(kPenSwatch + pen, rgb_of(g_display_colors.current.work_pens[pen]));
}

void PenRemoveDialog::item_event(DialogItems& items, int item, DialogEvent event) {
  if (event == DialogEvent::clicked) {
    // A button and a swatch with the same offset name the same pen, and 8 stands for clearing all.
    // Items that name no pen leave 0, and what work_pen_removal_valid refuses goes on to the base
    // class.
    int pen = 0;
    if (item > kPenButton && item <= kPenButton + 7) pen = item - kPenButton;
    if (item > kPenSwatch && item <= kPenSwatch + 7) pen = item - kPenSwatch;
    if (item == kPenClearAll) pen = 8;
    if (work_pen_removal_valid(pen)) {
      *pen_ = pen;
      // The choice closes the dialog with the OK result, without passing through apply.
      items.end(1);
      return;
    }
  }
  DialogLogic::item_event(items, item, event);
}

// Pen or paint emphasis.

void EmphasisDialog::show(DialogItems& items) {
  for (int pen = 1; pen <= 7; ++pen) items.set_checked(kEmphasisPen + pen, pen == pen_);
  items.set_checked(kEmphasisPaint, pen_ == kDifferencePaintPen);
}

void EmphasisDialog::init(DialogItems& items) {
  // A stored pen that is not valid starts as paint, so one radio is marked from the beginning.
  pen_ = work_emphasis_pen_valid(p_->pen) ? p_->pen : kDifferencePaintPen;
  for (int pen = 1; pen <= 7; ++pen)
    items.set_color(kEmphasisSwatch + pen, rgb_of(g_display_colors.current.work_pens[pen]));
  items.set_color(kEmphasisPaintSwatch, rgb_of(g_display_colors.current.paint));
  dlg_set_real(items, kEmphasisWidth, "%8.3f", p_->width_mm);
  show(items);
}

void EmphasisDialog::item_event(DialogItems& items, int item, DialogEvent event) {
  if (event == DialogEvent::clicked) {
    int pen = 0;
    if (item > kEmphasisPen && item <= kEmphasisPen + 7) pen = item - kEmphasisPen;
    if (item > kEmphasisSwatch && item <= kEmphasisSwatch + 7) pen = item - kEmphasisSwatch;
    if (item == kEmphasisPaint || item == kEmphasisPaintSwatch) pen = kDifferencePaintPen;
    // 0 means that no pen item was hit. A swatch counts like the radio beside it, and the choice
    // stays in pen_ until apply.
    if (pen != 0) {
      pen_ = pen;
      show(items);
      return;
    }
  }
  DialogLogic::item_event(items, item, event);
}

bool EmphasisDialog::apply(DialogItems& items) {
  const double width = dlg_get_real(items, kEmphasisWidth);
  // Tested before anything is stored, and negated so that a NaN is refused too.
  if (!(width > 0.0)) {
    warn("The width must be above 0.", "幅は0より大きくして下さい。");
    return false;
  }
  p_->pen = pen_;
  p_->width_mm = width;
  return true;
}

// Removed volume.

void VolumeDialog::init(DialogItems& items) {
  items.set_text(kVolumeValue, text_);
}

void VolumeDialog::item_event(DialogItems& items, int, DialogEvent event) {
  // A click on any item closes the dialog.
  if (event == DialogEvent::clicked) items.end(1);
}

// Discoloration band.

void DiscolorationDialog::show(DialogItems& items) {
  items.set_checked(kDiscolorMode, mode_ != 0);
  for (int item : {kDiscolorUpper, kDiscolorLower}) items.set_enabled(item, mode_ != 0);
  // The measured buttons also need a measuring function; without one they stay disabled in either
  // mode.
  for (int item : {kDiscolorUpperMeasured, kDiscolorLowerMeasured})
    items.set_enabled(item, mode_ != 0 && measured_ != nullptr);
}

void DiscolorationDialog::init(DialogItems& items) {
  mode_ = p_->mode;
  dlg_set_real(items, kDiscolorUpper, "%9.3f", p_->upper);
  dlg_set_real(items, kDiscolorLower, "%9.3f", p_->lower);
  show(items);
}

void DiscolorationDialog::item_event(DialogItems& items, int item, DialogEvent event) {
  if (event == DialogEvent::clicked) {
    if (item == kDiscolorMode) {
      mode_ = mode_ ? 0 : 1;
      show(items);
      return;
    }
    if (item == kDiscolorUpperMeasured || item == kDiscolorLowerMeasured) {
      double z = 0;
      // A measurement that fails leaves the field alone. A good one changes only the field, and
      // apply stores it later.
      if (measured_ && measured_(&z))
        dlg_set_real(items, item == kDiscolorUpperMeasured ? kDiscolorUpper : kDiscolorLower, "%9.3f", z);
      return;
    }
  }
  DialogLogic::item_event(items, item, event);
}

bool DiscolorationDialog::apply(DialogItems& items) {
  const float upper = static_cast<float>(dlg_get_real(items, kDiscolorUpper));
  const float lower = static_cast<float>(dlg_get_real(items, kDiscolorLower));
  // Equal levels are allowed. The test applies with the mode off too, since the levels are stored
  // either way.
  if (upper < lower) {
    warn("Upper Level must not be below Lower Level.", "上限は下限以上にして下さい。");
    return false;
  }
  p_->mode = mode_;
  p_->upper = upper;
  p_->lower = lower;
  return true;
}

WorkEditDialogs work_edit_dialogs_default() {
  WorkEditDialogs d;
  d.xyz_cut = [](XyzCutParams* p) {
    const WorkGrid& g = g_work_grid;
    // Takes only the X and Y extent and the pitch of the grid; the Z levels are in the parameters.
    XyzCutGrid grid{{g.work_min[0], g.work_min[1]}, {g.work_max[0], g.work_max[1]}, g.pitch};
    XyzCutDialog logic(p, grid);
    return dialog_run(logic) == 1;
  };
  d.rotate = [](int* op) {
    RotateDialog logic(op);
    return dialog_run(logic) == 1;
  };
  d.move = [](MoveParams* m) {
    MoveDialog logic(m);
    return dialog_run(logic) == 1;
  };
  d.thin = [](WorkThinSettings* s) {
    const WorkGrid& g = g_work_grid;
    // The third value is the height of the workpiece, which goes into the DME size.
    ThinDialog logic(s, ThinGrid{g.nx, g.ny, g.work_max[2] - g.work_min[2], g_settings.save_level});
    return dialog_run(logic) == 1;
  };
  d.pen_remove = [](int* pen) {
    PenRemoveDialog logic(pen);
    return dialog_run(logic) == 1;
  };
  d.emphasis = [](EmphasisParams* p) {
    EmphasisDialog logic(p);
    return dialog_run(logic) == 1;
  };
  d.volume = [](const std::string& text) {
    VolumeDialog logic(text);
    dialog_run(logic);
  };
  d.discoloration = [](DiscolorationParams* p) {
    // No measuring function is passed, so the two measured buttons stay disabled in this default.
    DiscolorationDialog logic(p, nullptr);
    return dialog_run(logic) == 1;
  };
  return d;
}

// Building the set at program start reads no grid data, as the functions look at g_work_grid only
// when called.
WorkEditDialogs g_work_edit_dialogs = work_edit_dialogs_default();
