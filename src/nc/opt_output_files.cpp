// The optimising run's two output files: names, refusal of an output that would overwrite the program or
// the other output, staging through temporary files.
#include <algorithm>
#include <array>

#include "common/controller_def.h"
#include "common/language.h"
#include "common/machine_def.h"
#include "common/settings.h"
#include "nc/opt_output.h"
#include "workpiece/staged_file.h"
#include "workpiece/work_grid.h"

namespace {

// The writer works on the FILE pointers of these two objects, so they stay open until
// out_close_files or out_discard_files is done with them; both then reset the writer.
StagedFile g_nc_file, g_cut_file;

OptConfig config_from_settings() {
  const Settings& s = g_settings;
  OptConfig c;
  c.unit = g_controller.nc_unit > 0 ? g_controller.nc_unit : 1000;
  // Only the codes 1 and 3 select decimal point output; every other code leaves it off.
  c.decimal_point = g_controller.decimal_point == 1 || g_controller.decimal_point == 3;
  c.eor = g_controller.eor;
  c.lathe = s.machine_type == 2;
  c.opt_nc = s.opt_nc;
  c.cut_data = s.cut_data;
  c.opt_cut = s.opt_cut;
  c.opt_aircut = s.opt_aircut;
  c.torque = s.v_value_torque != 0;
  // A width of 0 or below is replaced by three grid pitches, so the sideways margin follows the
  // grid's resolution. The height has no such fallback and is taken as set.
  c.escape_width_mm = s.escape_width_mm > 0 ? s.escape_width_mm : 3.0 * g_work_grid.pitch;
  c.escape_height_mm = s.escape_height_mm;
  c.machine_max_feed = std::max({g_machine.max_feed[0], g_machine.max_feed[1], g_machine.max_feed[2]});
  return c;
}

const char* text(const char* english, const char* japanese) {
  return g_english ? english : japanese;
}

// A requested output that is not written: its reason after the others, the path forgotten, the run failed.
void output_failed(OptOutputs& o, std::string& path, const char* english, const char* japanese) {
  // The reason names the path, so it has to be put together before the path is cleared. Reasons
  // add up, one per line, because both outputs can drop out in the same run.
  o.error += (o.error.empty() ? "" : "\n") + path + " - " + text(english, japanese);
  path.clear();
  o.failed = true;
}

// The writer as before any run: no files, nothing pending.
void reset_writer(OptOutputs& o) {
  o.writer.begin(OptConfig{}, OptStock{}, nullptr, nullptr, std::array<double, 3>{}.data(), 0);
}

}  // namespace

bool out_open_files(const std::string& nc_path, const OptStock& stock, const double start[3], int pocket) {
  OptOutputs& o = g_opt_outputs;
  // Whatever an earlier run left staged is dropped before the paths are replaced. The discard
  // leaves error and failed alone, so they are cleared separately here.
  out_discard_files();
  o.error.clear();
  o.failed = false;
  const Settings& s = g_settings;
  const std::string folder_nc = s.opt_nc_dir.empty() ? s.nc_dir : s.opt_nc_dir;
  const std::string folder_cd = s.cut_data_dir.empty() ? s.nc_dir : s.cut_data_dir;
  o.nc_path = s.opt_nc ? out_opt_nc_file_name(s.opt_nc_name_auto != 0, nc_path, s.opt_nc_suffix, folder_nc)
                       : std::string();
  o.cut_data_path = s.cut_data
                        ? out_cut_data_file_name(s.cut_data_name_auto != 0, s.cut_data, nc_path,
                                                 s.cut_data_suffix_txt, s.cut_data_suffix_bin, folder_cd)
                        : std::string();
  // An output named like the program being read, or both outputs in one file, would destroy data: refused.
  auto refuse = [&](std::string& path) {
    output_failed(o, path,
                  "The output file would overwrite the NC data or the other output; it is not written.",
                  "出力ファイルがNCデータまたは他の出力と同じファイルです。出力しません。");
  };
  // The order decides who wins: both outputs are first compared with the input, then with each
  // other. If they only collide with each other, the NC file stays and the cut data is dropped. A
  // refused path is empty, which makes the later checks and the opening skip it.
  if (!o.nc_path.empty() && same_output_file(o.nc_path, nc_path)) refuse(o.nc_path);
  if (!o.cut_data_path.empty() && same_output_file(o.cut_data_path, nc_path)) refuse(o.cut_data_path);
  if (!o.nc_path.empty() && !o.cut_data_path.empty() && same_output_file(o.nc_path, o.cut_data_path))
    refuse(o.cut_data_path);
  auto open = [&](StagedFile& f, std::string& path) {
    if (path.empty()) return false;
    if (f.open(path, false)) return true;
    output_failed(o, path, "The output file cannot be created.", "出力ファイルを作成できません。");
    return false;
  };
  // The outputs are opened independently: if one cannot be created, the run goes on with the
  // other, and the writer gets a null FILE for the missing one.
  o.nc_open = open(g_nc_file, o.nc_path);
  o.cut_open = open(g_cut_file, o.cut_data_path);
  OptConfig c = config_from_settings();
  o.writer.begin(c, stock, o.nc_open ? g_nc_file.file() : nullptr, o.cut_open ? g_cut_file.file() : nullptr,
                 start, pocket);
  return o.nc_open || o.cut_open;
}

int out_record_step(const OptStep& s) {
  return g_opt_outputs.writer.record_step(s);
}

void out_write_g92(const double p[3]) {
  g_opt_outputs.writer.write_g92(p);
}

void out_flush_and_reset() {
  g_opt_outputs.writer.flush_and_reset();
}

bool out_close_files() {
  OptOutputs& o = g_opt_outputs;
  // This has to come before the check of complete() and before the commits, since the pending
  // block and the closing lines are still written here and may hold a value that does not fit.
  o.writer.end();
  bool ok = true;
  auto close = [&](StagedFile& f, bool& open, std::string& path) {
    // An output that was not opened is passed over without touching ok, so closing with nothing
    // open returns true.
    if (!open) return;
    open = false;
    if (f.commit()) return;
    ok = false;
    output_failed(o, path, "The output file could not be written completely.",
                  "出力ファイルを書き込めませんでした。");
  };
  if (o.nc_open && !o.writer.complete()) {
    // A word left out (a coordinate beyond the controller's range) would send the machine elsewhere.
    g_nc_file.discard();
    // With the flag cleared, the close below skips the NC file, so the discarded file is not
    // committed. The cut data is still committed by itself.
    o.nc_open = false;
    ok = false;
    output_failed(o, o.nc_path,
                  "A value cannot be written in the controller's format; the file is not written.",
                  "コントローラーの形式で書けない値があるため、出力しません。");
  }
  close(g_nc_file, o.nc_open, o.nc_path);
  close(g_cut_file, o.cut_open, o.cut_data_path);
  // The writer still holds the FILE pointers of the files just committed or discarded; the reset
  // replaces them with null.
  reset_writer(o);
  return ok;
}

// Can be called at any time, also with nothing open: both files are discarded without looking at
// the flags. Paths and error text are kept, so the caller can still report them.
void out_discard_files() {
  OptOutputs& o = g_opt_outputs;
  g_nc_file.discard();
  g_cut_file.discard();
  o.nc_open = o.cut_open = false;
  reset_writer(o);
}
