/*
 * Edits the controller's offset tables and work coordinates one tab at a time. Typing marks a
 * field as edited; leaving it, changing the tab or accepting the dialog evaluates the marked
 * fields into a working copy that spans all tabs. A tab is therefore read before another is shown,
 * because the same items are reused for different numbers. Acceptance compares the copy with the
 * table, stores it, and calls the write-back if the switch is on and something changed. The note
 * on the work origin only displays values.
 */
#include "shell/dialogs/models/offset_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "common/number_text.h"
#include "common/language.h"
#include "common/offset_writeback.h"
#include "shell/dialogs/dialog_numbers.h"
#include "shell/window/ui_notify.h"

int g_modify_ctl_file = 0;

namespace {

void refuse_text(const std::string& text) {
  const std::string quoted = "\"" + text + "\"";
  ui_message(g_english ? quoted + " is not a number." : quoted + " は数値ではありません。",
             g_english ? "Input Error" : "入力エラー");
}

void report_write_back(int result) {
  if (result == kWriteBackOk) return;
  ui_message(result == kWriteBackNoFile
                 ? ui_text("The controller file could not be read; it was not changed.",
                           "コントローラー定義ファイルが読めません。変更していません。")
                 : ui_text("Write protect: the controller file was not changed.",
                           "書き込み禁止: コントローラー定義ファイルは変更していません。"),
             "Modify CTL-File");
}

// The tab's numbers start at 20t + 1 (offsets) or 10t + 1 (work coordinates).
std::string tab_label(int first) {
  // Numbers below 100 are padded to two digits, so the first tab reads 01 and the last offset tab
  // 981.
  char buf[16];
  std::snprintf(buf, sizeof buf, first < 100 ? "%02d" : "%d", first);
  return buf;
}

}  // namespace

ToolOffsetDialog::ToolOffsetDialog(int mode, ToolOffsetTables* tables, int memory_type, int* modify_switch,
                                   std::function<int(int)> write_back)
    : mode_(mode),
      tables_(tables),
      memory_type_(memory_type),
      modify_(modify_switch),
      write_back_(std::move(write_back)) {
  // The mode picks the D or H tables here and again in apply; both places must agree, or one kind
  // would be stored over the other.
  const float* off = mode_ == 0 ? tables->d_offset : tables->h_offset;
  const float* wear = mode_ == 0 ? tables->d_wear : tables->h_wear;
  std::copy(off, off + kOffsetCount, offset_);
  std::copy(wear, wear + kOffsetCount, wear_);
}

void ToolOffsetDialog::init(DialogItems& items) {
  items.set_title(mode_ == 0 ? ui_text("Setting of D-CODE", "工具径補正値(D-CODE)設定")
                             : ui_text("Setting of H-CODE", "工具長補正値(H-CODE)設定"));
  for (int t = 0; t < kOffsetTabs; ++t) items.add_choice(kMemTabs, tab_label(kOffsetRows * t + 1));
  items.set_checked(kMemModify, *modify_ != 0);
  show_tab(items, 0);
}

void ToolOffsetDialog::show_tab(DialogItems& items, int tab) {
  tab_ = tab;
  // The marks hold item ids, which mean other numbers on the new tab, so those of the old tab must
  // not survive.
  edited_.clear();
  items.set_selection(kMemTabs, tab);
  char label[16];
  for (int i = 1; i <= kOffsetRows; ++i) {
    // Row 5 of tab 2 is number 45. Row 20 of the last tab would be 1000, which has no entry, so
    // that row is blanked and disabled.
    const int n = kOffsetRows * tab + i;
    const bool exists = n < kOffsetCount;  // the table ends at 999
    std::snprintf(label, sizeof label, mode_ == 0 ? "D%02d" : "H%02d", n);
    items.set_text(kMemRowLabel + i, exists ? label : "");
    items.set_text(kOffsetField + i, exists ? text_printf("%9.3f", offset_[n]) : "");
    items.set_enabled(kOffsetField + i, exists);
    items.set_text(kWearField + i, exists && has_wear() ? text_printf("%9.3f", wear_[n]) : "");
    items.set_enabled(kWearField + i, exists && has_wear());
  }
}

bool ToolOffsetDialog::read_field(DialogItems& items, int item, float* value) {
  double v = 0;
  if (!dlg_read_number(items, item, &v)) {
    refuse_text(items.text(item));
    return false;
  }
  *value = static_cast<float>(v);
  // The text is replaced by the evaluated value, so an entry of 100+2.5 then reads 102.500.
  items.set_text(item, text_printf("%9.3f", *value));
  // Removing the mark keeps the rounded text from being read back later, so the copy holds more
  // decimals than the field shows. On a refusal the mark stays and the field is tried again.
  edited_.erase(item);
  return true;
}

bool ToolOffsetDialog::read_tab(DialogItems& items) {
  // read_field erases from edited_, so the loop runs over a copy to keep its iterator valid.
  const std::set<int> edited = edited_;
  for (int item : edited) {
    // Item 1140 is the offset field of row 20, and the wear fields begin at 1141, hence the strict
    // comparison.
    const bool wear = item > kWearField;
    // On tab 2, item 1145 is a wear field and gives 40 + 1145 - 1140 = 45.
    const int n = kOffsetRows * tab_ + item - (wear ? kWearField : kOffsetField);
    if (n >= kOffsetCount || (wear && !has_wear())) continue;
    if (!read_field(items, item, wear ? &wear_[n] : &offset_[n])) return false;
  }
  return true;
}

void ToolOffsetDialog::item_event(DialogItems& items, int item, DialogEvent event) {
  const bool field = item > kOffsetField && item <= kWearField + kOffsetRows;
  if (field && event == DialogEvent::text_changed) {
    edited_.insert(item);
    return;
  }
  if (field && event == DialogEvent::focus_lost) {
    // Evaluates each field still marked on the tab, not just the one being left; a field without a
    // mark causes no reading.
    if (edited_.count(item)) read_tab(items);
    return;
  }
  if (item == kMemTabs && event == DialogEvent::selection_changed) {
    // The selection already names the new tab, while tab_ still names the one whose fields are
    // shown; read_tab needs the old one.
    const int chosen = items.selection(kMemTabs);
    if (!read_tab(items)) {
      items.set_selection(kMemTabs, tab_);  // stay on the tab with the refused text
      return;
    }
    if (chosen >= 0 && chosen < kOffsetTabs) show_tab(items, chosen);
    return;
  }
  // The switch is changed at once through the shared pointer, not in the working copy, so
  // cancelling the dialog does not undo it.
  if (item == kMemModify && event == DialogEvent::clicked) {
    *modify_ = *modify_ ? 0 : 1;
    items.set_checked(kMemModify, *modify_ != 0);
    return;
  }
  DialogLogic::item_event(items, item, event);
}

bool ToolOffsetDialog::apply(DialogItems& items) {
  // A refused text ends here, before the tables are touched. Fields read earlier stay in the
  // working copy.
  if (!read_tab(items)) return false;
  float* off = mode_ == 0 ? tables_->d_offset : tables_->h_offset;
  float* wear = mode_ == 0 ? tables_->d_wear : tables_->h_wear;
  bool changed = false;
  // The comparison must come before the copying below, which makes both sides equal. Entry 0 has
  // no row and is not compared.
  for (int n = 1; n < kOffsetCount; ++n)
    if (off[n] != offset_[n] || (has_wear() && wear[n] != wear_[n])) changed = true;
  std::copy(offset_, offset_ + kOffsetCount, off);
  if (has_wear()) std::copy(wear_, wear_ + kOffsetCount, wear);
  // The callback receives only the mode and no values, so the tables are filled before it is
  // called.
  if (*modify_ && changed && write_back_) written_ = write_back_(mode_);
  return true;
}

WorkCoordDialog::WorkCoordDialog(WorkCoordTable* table, const char axis_letters[3], bool fanuc,
                                 int* modify_switch, std::function<int()> write_back)
    : table_(table),
      fanuc_(fanuc),
      modify_(modify_switch),
      write_back_(std::move(write_back)),
      copy_(*table) {
  std::copy(axis_letters, axis_letters + 3, letters_);
}

// With FANUC labels entry 1 reads 1(G54), entry 6 reads 6(G59), entry 7 reads 7(P1) and entry 200
// reads 200(P194).
std::string work_coord_row_label(int n, bool fanuc) {
  char buf[40];
  if (!fanuc)
    std::snprintf(buf, sizeof buf, "%d", n);
  else if (n <= 6)
    std::snprintf(buf, sizeof buf, "%d(G5%d)", n, n + 3);
  else
    std::snprintf(buf, sizeof buf, "%d(P%d)", n, n - 6);
  return buf;
}

void WorkCoordDialog::init(DialogItems& items) {
  items.set_title(ui_text("Setting of Workpiece Coordinate", "ワーク座標系設定"));
  for (int a = 0; a < 3; ++a) items.set_text(1001 + a, std::string(1, letters_[a]) + " ");
  for (int t = 0; t < kCoordTabs; ++t) items.add_choice(kMemTabs, std::to_string(kCoordRows * t + 1));
  items.set_checked(kMemModify, *modify_ != 0);
  show_tab(items, 0);
}

void WorkCoordDialog::show_tab(DialogItems& items, int tab) {
  tab_ = tab;
  edited_.clear();
  items.set_selection(kMemTabs, tab);
  for (int i = 1; i <= kCoordRows; ++i) {
    const int n = kCoordRows * tab + i;
    items.set_text(kMemRowLabel + i, work_coord_row_label(n, fanuc_));
    for (int a = 0; a < 3; ++a)
      items.set_text(kCoordField + 10 * a + i, text_printf("%10.3f", copy_.c[n][a]));
  }
}

// On tab 2, item 1134 gives k = 13, so the axis is 1 and the entry is 20 + 3 + 1 = 24. The caller
// must pass an item in 1121..1150, as nothing is checked here.
bool WorkCoordDialog::read_field(DialogItems& items, int item) {
  const int k = item - kCoordField - 1;  // 10 × axis + row - 1
  const int n = kCoordRows * tab_ + k % 10 + 1;
  double v = 0;
  if (!dlg_read_number(items, item, &v)) {
    refuse_text(items.text(item));
    return false;
  }
  copy_.c[n][k / 10] = v;
  items.set_text(item, text_printf("%10.3f", v));
  edited_.erase(item);
  return true;
}

bool WorkCoordDialog::read_tab(DialogItems& items) {
  // A copy again, since read_field removes marks while the loop runs.
  const std::set<int> edited = edited_;
  for (int item : edited)
    if (!read_field(items, item)) return false;
  return true;
}

void WorkCoordDialog::item_event(DialogItems& items, int item, DialogEvent event) {
  const bool field = item > kCoordField && item <= kCoordField + 30;
  if (field && event == DialogEvent::text_changed) {
    edited_.insert(item);
    return;
  }
  if (field && event == DialogEvent::focus_lost) {
    // Only the field being left is evaluated here; other marked fields wait for read_tab.
    if (edited_.count(item)) read_field(items, item);
    return;
  }
  if (item == kMemTabs && event == DialogEvent::selection_changed) {
    const int chosen = items.selection(kMemTabs);
    if (!read_tab(items)) {
      // Puts the selection back on the tab whose refused text is still on screen.
      items.set_selection(kMemTabs, tab_);
      return;
    }
    if (chosen >= 0 && chosen < kCoordTabs) show_tab(items, chosen);
    return;
  }
  if (item == kMemModify && event == DialogEvent::clicked) {
    *modify_ = *modify_ ? 0 : 1;
    items.set_checked(kMemModify, *modify_ != 0);
    return;
  }
  DialogLogic::item_event(items, item, event);
}

bool WorkCoordDialog::apply(DialogItems& items) {
  if (!read_tab(items)) return false;
  bool changed = false;
  for (int n = 1; n < kWorkCoordCount; ++n)
    for (int a = 0; a < 3; ++a)
      if (table_->c[n][a] != copy_.c[n][a]) changed = true;
  // Starts at 1, so entry 0 of the table is left alone even if it changed while the dialog was
  // open.
  for (int n = 1; n < kWorkCoordCount; ++n)
    for (int a = 0; a < 3; ++a) table_->c[n][a] = copy_.c[n][a];
  if (*modify_ && changed && write_back_) written_ = write_back_();
  return true;
}

ControlBasisNote::ControlBasisNote(const double origin[3]) {
  std::copy(origin, origin + 3, origin_);
}

void ControlBasisNote::init(DialogItems& items) {
  // An exact comparison with zero: the slightest shift counts as moved, even one that the three
  // decimals below show as 0.000.
  const bool moved = origin_[0] != 0.0 || origin_[1] != 0.0 || origin_[2] != 0.0;
  // With the origin at zero, item 1002 is left as it is.
  if (moved) items.set_text(1002, ui_text("different from Machine One.", "下記のようにズレがあります"));
  for (int a = 0; a < 3; ++a) items.set_text(1006 + a, text_printf("%9.3f", origin_[a]));
}

void ControlBasisNote::item_event(DialogItems& items, int, DialogEvent event) {
  if (event == DialogEvent::clicked) items.end(0);
}

void tool_offset_dialog_command(int mode) {
  ToolOffsetDialog logic(mode, &g_tool_offsets, g_controller.offset_memory_type, &g_modify_ctl_file,
                         ctl_write_tool_offsets);
  // A result of 0 means that no write-back ran; it is replaced by 1 before reporting.
  if (dialog_run(logic) == 1) report_write_back(logic.write_back_result() ? logic.write_back_result() : 1);
}

void work_coord_dialog_command() {
  // Dialect 0 selects the G54 and P row labels; any other dialect gets plain numbers.
  WorkCoordDialog logic(&g_work_coords, g_controller.axis_letter, g_controller.nc_dialect == 0,
                        &g_modify_ctl_file, ctl_write_work_offsets);
  if (dialog_run(logic) == 1) report_write_back(logic.write_back_result() ? logic.write_back_result() : 1);
}
