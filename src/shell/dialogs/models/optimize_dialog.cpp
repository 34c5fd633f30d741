/*
 * Edits a private copy of the optimiser choices and hands it back only after OK.
 * optimize_dialog_run fills a local OptimizeChoices from g_settings, the dialog works on copy_,
 * apply writes copy_ to the local one, and only then are the global settings updated, so Cancel
 * leaves them as they were. A click takes one path through item_event: change copy_, then redraw
 * names, enabled states and marks from it. Before OK is accepted, apply checks the escape height
 * and asks about an output that would have the NC program's own path.
 */
#include "shell/dialogs/models/optimize_dialog.h"

#include <cmath>

#include "common/paths.h"
#include "common/settings.h"
#include "nc/opt_output.h"
#include "shell/dialogs/dialog_numbers.h"
#include "shell/window/ui_notify.h"
#include "shell/window/ui_services.h"
#include "workpiece/staged_file.h"

namespace {

constexpr int kCutRadios[] = {1060, 1061, 1062};
// The place in the array is the stored value, whatever the order of the ids: 1055 stores
// opt_aircut 0, 1054 stores 1, 1057 stores 2 and 1056 stores 3. Reordering an array would change
// the meaning of settings already stored.
constexpr int kAirRadios[] = {1055, 1054, 1057, 1056};
constexpr int kCutDataRadios[] = {1067, 1068, 1069, 1073, 1074};
constexpr int kOptNcRadios[] = {1070, 1071, 1072};

// Turns a control id into its setting value by position, so 1073 in kCutDataRadios gives 3. The
// result is -1 for an id of another group.
template <size_t N>
int index_of(const int (&ids)[N], int id) {
  for (size_t i = 0; i < N; ++i)
    if (ids[i] == id) return static_cast<int>(i);
  return -1;
}

// A value outside the array matches no place and leaves the whole group unchecked.
template <size_t N>
void check_group(DialogItems& items, const int (&ids)[N], int value) {
  for (size_t i = 0; i < N; ++i) items.set_checked(ids[i], static_cast<int>(i) == value);
}

std::string cut_data_name(const OptimizeChoices& c, const std::string& nc) {
  const Settings& s = g_settings;
  return out_cut_data_file_name(c.cut_data_name_auto != 0, c.cut_data, nc, s.cut_data_suffix_txt,
                                s.cut_data_suffix_bin, "");
}

std::string opt_nc_name(const OptimizeChoices& c, const std::string& nc) {
  return out_opt_nc_file_name(c.opt_nc_name_auto != 0, nc, g_settings.opt_nc_suffix, "");
}

}  // namespace

OptimizeDialog::OptimizeDialog(OptimizeChoices* settings, std::string nc_path)
    : settings_(settings), copy_(*settings), nc_path_(std::move(nc_path)) {}

void OptimizeDialog::show_names(DialogItems& items) const {
  items.set_text(1257, cut_data_name(copy_, nc_path_));
  items.set_text(1258, opt_nc_name(copy_, nc_path_));
}

void OptimizeDialog::enable(DialogItems& items) const {
  const bool cut_data = copy_.cut_data != 0, opt_nc = copy_.opt_nc != 0;
  items.set_enabled(1257, cut_data);
  items.set_enabled(1259, cut_data);
  // The two off radios are tied crosswise: 1070 (opt_nc 0) needs the cut data output on, and 1067
  // (cut_data 0) in the next line needs the NC output on. With cut_data 0 and opt_nc 2, 1070 is
  // disabled, so clicks cannot switch off the last remaining output.
  items.set_enabled(1070, cut_data);
  for (int id : {1261, 1262, 1067, 1258, 1260}) items.set_enabled(id, opt_nc);
  for (int id : kCutRadios) items.set_enabled(id, opt_nc);
  for (int id : kAirRadios) items.set_enabled(id, opt_nc);
}

void OptimizeDialog::check_radios(DialogItems& items) const {
  check_group(items, kCutRadios, copy_.opt_cut);
  check_group(items, kAirRadios, copy_.opt_aircut);
  check_group(items, kCutDataRadios, copy_.cut_data);
  check_group(items, kOptNcRadios, copy_.opt_nc);
  items.set_checked(1259, copy_.cut_data_name_auto != 0);
  items.set_checked(1260, copy_.opt_nc_name_auto != 0);
}

void OptimizeDialog::init(DialogItems& items) {
  show_names(items);
  check_radios(items);
  dlg_set_real(items, 1261, "%8.3f", copy_.escape_height_mm);
  enable(items);
}

void OptimizeDialog::item_event(DialogItems& items, int item, DialogEvent event) {
  if (item == kDialogOk || item == kDialogCancel) return DialogLogic::item_event(items, item, event);
  if (event != DialogEvent::clicked) return;
  // No id occurs in two groups, so at most one of these tests changes copy_.
  if (const int v = index_of(kCutRadios, item); v >= 0) copy_.opt_cut = v;
  if (const int v = index_of(kAirRadios, item); v >= 0) copy_.opt_aircut = v;
  if (const int v = index_of(kCutDataRadios, item); v >= 0) copy_.cut_data = v;
  if (const int v = index_of(kOptNcRadios, item); v >= 0) copy_.opt_nc = v;
  if (item == 1259) copy_.cut_data_name_auto = !copy_.cut_data_name_auto;
  if (item == 1260) copy_.opt_nc_name_auto = !copy_.opt_nc_name_auto;
  // The cut data name is built from cut_data as well as from the automatic flag, so the names are
  // made anew after a change of either.
  show_names(items);
  enable(items);
  check_radios(items);
}

bool OptimizeDialog::apply(DialogItems& items) {
  const double h = dlg_get_real(items, 1261);
  // The finite test is needed beside the comparison, because a NaN or an infinity would pass h <=
  // 0 as false.
  if (!std::isfinite(h) || h <= 0) {
    // An escape height of 0 or below (or no number) would send the escapes through the material.
    ui_services().message_box(
        ui_text("The escape height must be a number above 0.", "回避高さは0より大きい数値にしてください。"),
        ui_text("Optimize NC-Data", "NCデータ最適化"), kButtonsOk, true);
    return false;
  }
  copy_.escape_height_mm = static_cast<float>(h);
  // An output named like the program would be refused by the run: say so before it starts.
  auto clashes = [&](bool on, const std::string& folder, const std::string& name) {
    // An output without a folder of its own goes to nc_dir, so the full path has to be built
    // before it is compared with the program. An output that is switched off cannot clash.
    return on && same_output_file(path_join(folder.empty() ? g_settings.nc_dir : folder, name), nc_path_);
  };
  const bool nc_clash = clashes(copy_.opt_nc != 0, g_settings.opt_nc_dir, opt_nc_name(copy_, nc_path_));
  const bool cut_clash =
      clashes(copy_.cut_data != 0, g_settings.cut_data_dir, cut_data_name(copy_, nc_path_));
  if (nc_clash || cut_clash) {
    const bool go = ui_services().ask_yes_no(
        ui_text("An output file has the name of the NC data and would overwrite it; it will not be written.\n"
                "Run anyway?",
                "出力ファイル名がNCデータと同じです。そのファイルは出力しません。\n実行しますか？"),
        ui_text("Optimize NC-Data", "NCデータ最適化"));
    // Answering no leaves *settings_ unchanged; the height just read stays in copy_ only.
    if (!go) return false;
  }
  *settings_ = copy_;
  return true;
}

OptimizeChoices optimize_choices_from_settings() {
  const Settings& s = g_settings;
  OptimizeChoices c;
  c.opt_cut = s.opt_cut;
  c.opt_aircut = s.opt_aircut;
  c.escape_height_mm = s.escape_height_mm;
  c.cut_data = s.cut_data;
  c.cut_data_name_auto = s.cut_data_name_auto;
  c.opt_nc = s.opt_nc;
  c.opt_nc_name_auto = s.opt_nc_name_auto;
  return c;
}

void optimize_choices_to_settings(const OptimizeChoices& c) {
  Settings& s = g_settings;
  s.opt_cut = c.opt_cut;
  s.opt_aircut = c.opt_aircut;
  s.escape_height_mm = c.escape_height_mm;
  s.cut_data = c.cut_data;
  s.cut_data_name_auto = c.cut_data_name_auto;
  s.opt_nc = c.opt_nc;
  s.opt_nc_name_auto = c.opt_nc_name_auto;
}

bool optimize_dialog_run(const std::string& nc_path) {
  // The dialog keeps a pointer to c and writes through it in apply, so c must outlive logic.
  OptimizeChoices c = optimize_choices_from_settings();
  OptimizeDialog logic(&c, nc_path);
  if (dialog_run(logic) != 1) return false;
  optimize_choices_to_settings(c);
  return true;
}
