#pragma once

#include <functional>
#include <string>

#include "shell/dialogs/dialog_items.h"
#include "workpiece/work_setup.h"

struct XyzCutParams;
struct MoveParams;
struct EmphasisParams;

// The dialogs of the workpiece edit commands: each a model on its working copy, tested without a screen,
// shown through the dialog framework.

// The discoloration band of the display.
struct DiscolorationParams {
  int mode = 0;
  float upper = 0.0f, lower = 0.0f;
};

// How the commands show their dialogs (tests replace them); true on OK.
struct WorkEditDialogs {
  std::function<bool(XyzCutParams*)> xyz_cut;
  std::function<bool(int* op)> rotate;
  std::function<bool(MoveParams*)> move;
  std::function<bool(WorkThinSettings*)> thin;
  std::function<bool(int* pen)> pen_remove;
  std::function<bool(EmphasisParams*)> emphasis;
  std::function<void(const std::string& volume_text)> volume;
  std::function<bool(DiscolorationParams*)> discoloration;
};
extern WorkEditDialogs g_work_edit_dialogs;

// The dialogs of the real program.
WorkEditDialogs work_edit_dialogs_default();

// Template and item ids.
inline constexpr int kXyzCutTemplate = 216;
inline constexpr int kXyzZCut = 1601, kXyzZMin = 1602, kXyzCutToBottom = 1603, kXyzBottomToMin = 1604;
// Limits in the order XMAX, YMAX, XMIN, YMIN: check box 1611 + k, field 1621 + k, spin button 1631 + k.
inline constexpr int kXyzCheck = 1611, kXyzField = 1621, kXyzSpin = 1631;

inline constexpr int kRotateTemplate = 223;
inline constexpr int kRotateFirst = 1700;  // radio button 1700 + operation (1 to 5)

inline constexpr int kMoveTemplate = 224;
inline constexpr int kMoveShift = 1801, kMovePosition = 1802;
inline constexpr int kMoveShiftField = 1811, kMovePositionField = 1821;  // + axis 0 to 2

inline constexpr int kThinTemplate = 274;
inline constexpr int kThinCount = 1901, kThinSpin = 1902;
inline constexpr int kThinXAdd = 1911, kThinXCut = 1912, kThinYAdd = 1913, kThinYCut = 1914;
inline constexpr int kThinDmfSize = 1921, kThinDmeSize = 1922;
inline constexpr int kThinTimer = 1;

inline constexpr int kPenRemoveTemplate = 219;
inline constexpr int kPenButton = 2000, kPenSwatch = 2010;  // + pen 1 to 7
inline constexpr int kPenClearAll = 2008;

inline constexpr int kEmphasisTemplate = 272;
// Radio button 2300 + pen 1 to 7 and its swatch 2310 + pen; the paint's radio button and swatch.
inline constexpr int kEmphasisPen = 2300, kEmphasisSwatch = 2310;
inline constexpr int kEmphasisPaint = 2308, kEmphasisPaintSwatch = 2318;
inline constexpr int kEmphasisWidth = 2321;

inline constexpr int kVolumeTemplate = 220;
inline constexpr int kVolumeValue = 2101;

inline constexpr int kDiscolorTemplate = 217;
inline constexpr int kDiscolorMode = 2201, kDiscolorUpper = 2211, kDiscolorLower = 2212;
inline constexpr int kDiscolorUpperMeasured = 2221, kDiscolorLowerMeasured = 2222;

// The workpiece as the XYZ cut dialog sees it.
struct XyzCutGrid {
  double min[2] = {0, 0}, max[2] = {0, 0};
  double pitch = 1.0;
};

class XyzCutDialog : public DialogLogic {
 public:
  XyzCutDialog(XyzCutParams* params, const XyzCutGrid& grid);
  int template_id() const override { return kXyzCutTemplate; }
  void init(DialogItems& items) override;
  void item_event(DialogItems& items, int item, DialogEvent event) override;
  bool apply(DialogItems& items) override;
  // Corrects the checked limit fields into the workpiece and onto the grid.
  void correct_limits(DialogItems& items);

 private:
  double& limit(int k);
  double edge(int k) const;
  void spin(DialogItems& items, int k, bool up);
  XyzCutParams* p_;
  XyzCutGrid grid_;
  bool on_[4] = {false, false, false, false};
};

class RotateDialog : public DialogLogic {
 public:
  explicit RotateDialog(int* op) : op_(op) {}
  int template_id() const override { return kRotateTemplate; }
  void init(DialogItems& items) override;
  void item_event(DialogItems& items, int item, DialogEvent event) override;
  bool apply(DialogItems& items) override;

 private:
  int* op_;
  int chosen_ = 1;
};

class MoveDialog : public DialogLogic {
 public:
  explicit MoveDialog(MoveParams* params) : p_(params) {}
  int template_id() const override { return kMoveTemplate; }
  void init(DialogItems& items) override;
  void item_event(DialogItems& items, int item, DialogEvent event) override;
  bool apply(DialogItems& items) override;

 private:
  void show(DialogItems& items);
  MoveParams* p_;
  int mode_ = 1;
};

// The grid facts of the thinning estimates.
struct ThinGrid {
  int nx = 2, ny = 2;
  double z_span = 0.0;
  int save_level = 1;
};

class ThinDialog : public DialogLogic {
 public:
  ThinDialog(WorkThinSettings* settings, const ThinGrid& grid) : s_(settings), grid_(grid) {}
  int template_id() const override { return kThinTemplate; }
  void init(DialogItems& items) override;
  void item_event(DialogItems& items, int item, DialogEvent event) override;
  void timer(DialogItems& items, int timer) override;
  bool apply(DialogItems& items) override;

 private:
  WorkThinSettings* s_;
  ThinGrid grid_;
  int x_add_ = 0, y_add_ = 0;
};

class PenRemoveDialog : public DialogLogic {
 public:
  explicit PenRemoveDialog(int* pen) : pen_(pen) {}
  int template_id() const override { return kPenRemoveTemplate; }
  void init(DialogItems& items) override;
  void item_event(DialogItems& items, int item, DialogEvent event) override;

 private:
  int* pen_;
};

// The pen (or the paint) to emphasise and the width to spread it over. OK with a width that is not above 0
// warns and keeps the dialog open.
class EmphasisDialog : public DialogLogic {
 public:
  explicit EmphasisDialog(EmphasisParams* params) : p_(params) {}
  int template_id() const override { return kEmphasisTemplate; }
  void init(DialogItems& items) override;
  void item_event(DialogItems& items, int item, DialogEvent event) override;
  bool apply(DialogItems& items) override;

 private:
  void show(DialogItems& items);
  EmphasisParams* p_;
  int pen_ = 99;
};

class VolumeDialog : public DialogLogic {
 public:
  explicit VolumeDialog(std::string text) : text_(std::move(text)) {}
  int template_id() const override { return kVolumeTemplate; }
  void init(DialogItems& items) override;
  void item_event(DialogItems& items, int item, DialogEvent event) override;

 private:
  std::string text_;
};

class DiscolorationDialog : public DialogLogic {
 public:
  // measured: the height of the last measured point, unset when none.
  DiscolorationDialog(DiscolorationParams* params, std::function<bool(double*)> measured)
      : p_(params), measured_(std::move(measured)) {}
  int template_id() const override { return kDiscolorTemplate; }
  void init(DialogItems& items) override;
  void item_event(DialogItems& items, int item, DialogEvent event) override;
  bool apply(DialogItems& items) override;

 private:
  void show(DialogItems& items);
  DiscolorationParams* p_;
  std::function<bool(double*)> measured_;
  int mode_ = 0;
};

// The thousands-grouped text of a byte count ("1,234,567").
std::string work_group_digits(long long value);
