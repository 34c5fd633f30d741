#pragma once

#include <functional>
#include <set>

#include "common/controller_def.h"
#include "shell/dialogs/dialog_items.h"

// The controller's memories in tabbed dialogs: the tool offsets with their wear (template 234, commands
// 32841 D and 32842 H, 50 tabs of 20 numbers), the work coordinates (template 263, command 32884, 20 tabs of
// 10 entries) and the note that tells where the work origin lies (template 225). Each edits a working copy
// that OK copies back; with "Modify CTL-File" on, a change is also written into the controller file.
// Only fields the user edited are read back: a value merely shown never changes, so OK without an edit
// writes nothing. A field's text is a number or a one-operator expression ("100+2.5"); it is evaluated
// when the field is left, the tab changes or OK is pressed, and text that holds no number is refused.

inline constexpr int kToolOffsetTemplate = 234;
inline constexpr int kWorkCoordTemplate = 263;
inline constexpr int kControlBasisTemplate = 225;

// Items of both tabbed dialogs.
inline constexpr int kMemTabs = 1300;
inline constexpr int kMemModify = 1010;    // "Modify CTL-File"
inline constexpr int kMemRowLabel = 1100;  // + row (1..rows)
inline constexpr int kOffsetField = 1120;  // + row: the offset (tool offsets)
inline constexpr int kWearField = 1140;    // + row: the wear (tool offsets)
inline constexpr int kCoordField = 1120;   // + 10 × axis (0..2) + row: X, Y, Z (work coordinates)
inline constexpr int kOffsetRows = 20, kOffsetTabs = 50;
inline constexpr int kCoordRows = 10, kCoordTabs = 20;

// The write-back switch "Modify CTL-File" of both dialogs, kept for the program's lifetime.
extern int g_modify_ctl_file;

// The tool offset dialog. mode 0: D codes (radius), 1: H codes (length). memory_type: 0 none, 1 A, 2 B,
// 3 C; wear values exist only for B and C. write_back rewrites the controller file's lines of the mode
// (ctl_write_tool_offsets); it is called after OK only with the switch on and a value changed.
class ToolOffsetDialog : public DialogLogic {
 public:
  ToolOffsetDialog(int mode, ToolOffsetTables* tables, int memory_type, int* modify_switch,
                   std::function<int(int mode)> write_back);
  int template_id() const override { return kToolOffsetTemplate; }
  void init(DialogItems& items) override;
  void item_event(DialogItems& items, int item, DialogEvent event) override;
  bool apply(DialogItems& items) override;

  // After OK: the controller file was rewritten (its result code), 0 when it was not.
  int write_back_result() const { return written_; }

 private:
  bool has_wear() const { return memory_type_ == 2 || memory_type_ == 3; }
  void show_tab(DialogItems& items, int tab);
  bool read_tab(DialogItems& items);
  bool read_field(DialogItems& items, int item, float* value);
  int mode_;
  ToolOffsetTables* tables_;
  int memory_type_;
  int* modify_;
  std::function<int(int)> write_back_;
  float offset_[kOffsetCount] = {}, wear_[kOffsetCount] = {};
  std::set<int> edited_;  // item ids edited on the tab shown
  int tab_ = 0;
  int written_ = 0;
};

// The work coordinate dialog over entries 1..200 (entry 0, the external offset, is neither shown nor
// changed). axis_letters: the controller's letters of X, Y, Z; fanuc: the FANUC row labels (G54..G59, P1..).
class WorkCoordDialog : public DialogLogic {
 public:
  WorkCoordDialog(WorkCoordTable* table, const char axis_letters[3], bool fanuc, int* modify_switch,
                  std::function<int()> write_back);
  int template_id() const override { return kWorkCoordTemplate; }
  void init(DialogItems& items) override;
  void item_event(DialogItems& items, int item, DialogEvent event) override;
  bool apply(DialogItems& items) override;

  int write_back_result() const { return written_; }

 private:
  void show_tab(DialogItems& items, int tab);
  bool read_tab(DialogItems& items);
  bool read_field(DialogItems& items, int item);
  WorkCoordTable* table_;
  char letters_[3];
  bool fanuc_;
  int* modify_;
  std::function<int()> write_back_;
  WorkCoordTable copy_;
  std::set<int> edited_;
  int tab_ = 0;
  int written_ = 0;
};

// The row label of work coordinate entry n (1..200) on its tab row (1..10).
std::string work_coord_row_label(int n, bool fanuc);

// The control basis note: the work origin in machine coordinates.
class ControlBasisNote : public DialogLogic {
 public:
  explicit ControlBasisNote(const double origin[3]);
  int template_id() const override { return kControlBasisTemplate; }
  void init(DialogItems& items) override;
  // Any button or click ends the note.
  void item_event(DialogItems& items, int item, DialogEvent event) override;

 private:
  double origin_[3];
};

// Commands 32841 (mode 0) and 32842 (mode 1) on the controller's tables; a failed write-back is reported.
void tool_offset_dialog_command(int mode);
// Command 32884.
void work_coord_dialog_command();
