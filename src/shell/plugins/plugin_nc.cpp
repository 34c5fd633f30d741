/*
 * Carries data between the interpreter and two kinds of plug-in: a path reader that replaces the
 * built-in program reader, and a comment plug-in that takes tools from comment text or the program
 * file. Selecting a program picks the reader slot and sets the read_path hook; the hooks set by
 * plugin_nc_install then start, feed and close that reader. Plug-in values travel in plain field
 * structs and reach the tool tables only after conversion and a range check. Accepted values land
 * in pocket 0, which is then made the current tool. The comment entries also share per-run
 * answers, which the interpreter's reset hook clears.
 */
#include "shell/plugins/plugin_nc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "common/plugin_tool.h"
#include "common/progress.h"
#include "common/tool_profile.h"
#include "morvex_plugin.h"
#include "nc/nc_hooks.h"
#include "nc/nc_state.h"
#include "shell/actions/nc_selection.h"
#include "shell/commands/command_ids.h"
#include "shell/run/run_controller.h"
#include "shell/window/ui_notify.h"
#include "workpiece/work_grid.h"

namespace {

// An entry that answered 2 is not called again for comments until these are cleared; its own
// answer 2 is still adopted, because any result above 0 is.
struct CommentResults {
  int tool = 0, length = 0, arbor = 0;  // results of the comment entries in this run (2: never ask again)
};
CommentResults g_comment_results;

// Null means that no reader plug-in serves the selected program. The load check comes before the
// indexing because the stored slot is negative when no plug-in matched.
PluginSlot* reader_slot() {
  const int slot = g_nc_selection.reader;
  return plugin_slot_loaded(kPluginReader, slot) ? &g_plugins.family[kPluginReader][slot] : nullptr;
}

// Shows a refusal in the user's language, with the library passed along as the second text.
// Callers use it after a failed conversion, which has left the table record as it was.
void refused(const char* what, const std::string& library) {
  ui_message(std::string(ui_text("The plug-in's ", "プラグインの")) + what +
                 ui_text(" is out of range and was not used.", "が範囲外のため使いません。"),
             library);
}

// Makes pocket 0 the current tool, as a preview and then for the workpiece pitch.
void make_pocket0_current() {
  g_tool_tables.cur_pocket = 0;
  g_tool_tables.pocket0_runtime = 1;
  tool_select(0, 1, 0.0);
  tool_select(0, 0, g_work_grid.pitch);
  g_current_tool.temp_tool = 1;
}

// Pocket 0 takes a plug-in's tool with its shift and pen.
void adopt_tool(const ToolRecord& t, const PluginToolFields& f) {
  g_tool_tables.tools[0] = t;
  g_tool_tables.tools[0].defined = 1;
  // Shift and pen are taken separately from the tool, so a bad one does not cost the tool. A NaN
  // shift keeps the pocket's old shift, and a pen of -1 or 8 keeps its old pen.
  if (std::isfinite(f.shift)) g_tool_tables.shift[0] = f.shift;
  if (f.pen >= 0 && f.pen <= 7) g_tool_tables.pen[0] = f.pen;
}

// The comment entries with one text (a comment line or the NC file); file: the never-ask state is not
// kept. True when anything was adopted.
bool comment_entries(const std::string& text, bool file) {
  const PluginSlot& s = g_plugins.nccom;
  if (!s.handle || !tool_pocket_valid(0)) return false;
  // The entries take a writable char pointer, so the text is copied into a buffer, and the three
  // calls below share it.
  std::vector<char> arg = plugin_text_arg(text);
  bool any = false;
  // In file mode the F variant of the entry is looked up and the remembered answer is neither read
  // nor written, so an earlier 2 from a comment does not block it.
  if (auto fn = s.entry<MvNcComToolFn>(file ? kComToolF : kComTool);
      fn && (file || g_comment_results.tool != 2)) {
    // The plug-in starts from the present pocket 0 values and may change only some of them. The
    // name is emptied first, so a new tool does not inherit the old tool's name.
    ToolRecord scratch = g_tool_tables.tools[0];
    scratch.name.clear();
    PluginToolFields f = plugin_tool_fields(scratch, g_tool_tables.shift[0], g_tool_tables.pen[0]);
    int32_t result = 0;
    fn(arg.data(), &f.type, &f.d, f.radius, &f.e, &f.f, f.bottom, f.side, f.extra, &f.h, f.name.bytes,
       &f.shift, &f.pen, &result);
    if (!file) g_comment_results.tool = result;
    // A result of 0 or less means nothing was found, and whatever the plug-in wrote into the
    // fields is dropped.
    if (result > 0) {
      ToolRecord t;
      if (plugin_tool_from_fields(f, &t)) {
        adopt_tool(t, f);
        any = true;
      } else {
        refused(ui_text("tool", "工具"), s.library);
      }
    }
  }
  if (auto fn = s.entry<MvNcComToolLenFn>(file ? kComToolLenF : kComToolLen);
      fn && (file || g_comment_results.length != 2)) {
    PluginLengthFields f = plugin_length_fields(g_tool_tables.lengths[0]);
    int32_t result = 0;
    fn(arg.data(), &f.type, &f.l0, &f.l1, &f.l2, f.more, &result);
    if (!file) g_comment_results.length = result;
    if (result > 0) {
      // Converting straight into the table is possible because the function writes its output only
      // after the check has passed; a refused length leaves the old one in place.
      if (plugin_length_from_fields(f, &g_tool_tables.lengths[0]))
        any = true;
      else
        refused(ui_text("tool length", "工具長"), s.library);
    }
  }
  // Independent of the two calls above: a holder can be adopted from a text that gave no tool.
  if (auto fn = s.entry<MvNcComArborFn>(file ? kComArborF : kComArbor);
      fn && (file || g_comment_results.arbor != 2)) {
    PluginArborFields f = plugin_arbor_fields(g_tool_tables.arbors[0]);
    int32_t result = 0;
    fn(arg.data(), &f.defined, &f.kind, &f.count, f.diameter, f.length, f.taper, &result);
    if (!file) g_comment_results.arbor = result;
    if (result > 0) {
      if (plugin_arbor_from_fields(f, &g_tool_tables.arbors[0]))
        any = true;
      else
        refused(ui_text("holder", "ホルダ"), s.library);
    }
  }
  // Selection waits until tool, length and holder are all in the tables. A length or holder alone
  // also counts as adopted, but an undefined pocket 0 is not made current.
  if (any && g_tool_tables.tools[0].defined) make_pocket0_current();
  return any;
}

}  // namespace

// The plug-in gets the address of each field and can write them all, so the order here must match
// the entry's signature exactly. Many neighbours share a type, and the compiler would not notice a
// swap.
void plugin_call_tool(MvReadToolFn fn, PluginToolFields& f) {
  fn(&f.type, &f.d, f.radius, &f.e, &f.f, f.bottom, f.side, f.extra, &f.h, f.name.bytes, &f.shift, &f.pen);
}
void plugin_call_length(MvReadToolLenFn fn, PluginLengthFields& f) {
  fn(&f.type, &f.l0, &f.l1, &f.l2, f.more);
}
void plugin_call_arbor(MvReadArborFn fn, PluginArborFields& f) {
  fn(&f.defined, &f.kind, &f.count, f.diameter, f.length, f.taper);
}

// Builds the argument set for both directions: as values to hand over, and as starting values that
// a plug-in may leave unchanged.
PluginToolFields plugin_tool_fields(const ToolRecord& t, float shift, int pen) {
  PluginToolFields f;
  int type = 0;
  tool_record_to_plugin(&t, &type, f.radius, f.side, f.extra);
  f.type = type;
  f.d = t.diameter;
  f.e = t.e_width;
  f.f = t.f_height;
  f.bottom[0] = t.bottom_angle;
  f.bottom[1] = t.bottom_value;
  f.h = t.flute_length;
  // At most MV_NAME_SIZE - 1 bytes are copied, which keeps one byte for the terminator of a name
  // that is too long.
  const size_t n = std::min(t.name.size(), static_cast<size_t>(MV_NAME_SIZE - 1));
  std::copy(t.name.begin(), t.name.begin() + static_cast<std::ptrdiff_t>(n), f.name.bytes);
  f.shift = shift;
  f.pen = pen;
  return f;
}

PluginLengthFields plugin_length_fields(const ToolLengthRecord& l) {
  PluginLengthFields f;
  f.type = l.type;
  f.l0 = l.l[0];
  f.l1 = l.l[1];
  f.l2 = l.l[2];
  toollen_record_to_plugin(&l, f.more);
  return f;
}

PluginArborFields plugin_arbor_fields(const ArborRecord& a) {
  PluginArborFields f;
  f.defined = a.defined;
  f.kind = a.kind;
  f.count = a.count;
  // There is one more diameter than there are lengths, since each step lies between two diameters.
  // The field arrays hold 16 entries, so kArborMaxSteps may be at most 15.
  std::copy(a.diameter, a.diameter + kArborMaxSteps + 1, f.diameter);
  std::copy(a.length, a.length + kArborMaxSteps, f.length);
  std::copy(a.taper, a.taper + kArborMaxSteps, f.taper);
  return f;
}

// Builds the tool in a local record and copies it out only when all checks pass, so a caller may
// pass a live table entry.
bool plugin_tool_from_fields(const PluginToolFields& f, ToolRecord* out) {
  ToolRecord t;
  t.type = f.type;
  t.diameter = f.d;
  t.e_width = f.e;
  t.f_height = f.f;
  t.flute_length = f.h;
  tool_record_from_plugin(&t, f.radius, f.bottom, f.side, f.extra);
  // Catches a negative type, whether the plug-in gave it or the conversion set it, before any
  // geometry is derived from it.
  if (t.type < 0) return false;
  // The derived geometry must be there before the validity check, which looks at the finished
  // record.
  tool_record_derive_geometry(&t);
  if (!tool_record_plugin_valid(t)) return false;
  PluginTextBuffer name = f.name;
  t.name = plugin_text(name, MV_NAME_SIZE);
  t.defined = 1;
  *out = t;
  return true;
}

bool plugin_length_from_fields(const PluginLengthFields& f, ToolLengthRecord* out) {
  ToolLengthRecord l;
  l.type = f.type;
  l.l[0] = f.l0;
  l.l[1] = f.l1;
  l.l[2] = f.l2;
  toollen_record_from_plugin(&l, f.more);
  if (!toollen_record_plugin_valid(l)) return false;
  *out = l;
  return true;
}

bool plugin_arbor_from_fields(const PluginArborFields& f, ArborRecord* out) {
  ArborRecord a;
  // Plug-ins may use any nonzero value for defined; the record keeps just 0 or 1.
  a.defined = f.defined != 0 ? 1 : 0;
  a.kind = f.kind;
  a.count = f.count;
  std::copy(f.diameter, f.diameter + kArborMaxSteps + 1, a.diameter);
  std::copy(f.length, f.length + kArborMaxSteps, a.length);
  std::copy(f.taper, f.taper + kArborMaxSteps, a.taper);
  if (!arbor_record_plugin_valid(a)) return false;
  *out = a;
  return true;
}

// The order matters: the reader opens its program before it is asked for the element total, the
// first tool and the start point.
void plugin_read_start(const std::string& nc_path) {
  PluginSlot* s = reader_slot();
  if (!s) return;
  if (auto open = s->entry<MvReadOpenFn>(kReadOpen)) {
    std::vector<char> arg = plugin_text_arg(nc_path);
    open(arg.data());
  }
  // A reader that counts its elements gives the progress display its total; each element then counts one.
  if (auto fn = s->entry<MvReadTotalBlockFn>(kReadTotalBlock); fn && g_progress.open) {
    int32_t total = 0;
    fn(0, &total);
    if (total >= 1) {
      g_progress.total = static_cast<unsigned>(total);
      // The factor spreads 1000 units over the total: 250 elements give 4 units each. The total is
      // at least 1 here, so the division is defined.
      g_progress.factor = 1000.0 / g_progress.total;
      g_progress.counter.store(0);
    }
  }
  bool taken = false;
  if (auto fn = s->entry<MvReadToolFn>(kReadTool); fn && tool_pocket_valid(0)) {
    ToolRecord blank;
    // Pen -1 stands for "no pen given": if the plug-in leaves it, adopt_tool keeps the pocket's
    // pen.
    PluginToolFields f = plugin_tool_fields(blank, g_tool_tables.shift[0], -1);
    plugin_call_tool(fn, f);
    ToolRecord t;
    // A negative type is the reader's way to say it has no tool. It is passed over without a
    // message, while a type of 0 or more that fails the check is reported.
    if (f.type >= 0 && plugin_tool_from_fields(f, &t)) {
      adopt_tool(t, f);
      // The old length and holder belonged to the previous tool. They are cleared first, so a
      // reader without these entries, or with refused values, does not leave them on the new tool.
      g_tool_tables.lengths[0] = ToolLengthRecord{};
      g_tool_tables.arbors[0] = ArborRecord{};
      taken = true;
      if (auto len = s->entry<MvReadToolLenFn>(kReadToolLen)) {
        PluginLengthFields lf;
        plugin_call_length(len, lf);
        if (!plugin_length_from_fields(lf, &g_tool_tables.lengths[0])) refused("tool length", s->library);
      }
      if (auto arbor = s->entry<MvReadArborFn>(kReadArbor)) {
        PluginArborFields af;
        plugin_call_arbor(arbor, af);
        if (!plugin_arbor_from_fields(af, &g_tool_tables.arbors[0])) refused("holder", s->library);
      }
    } else if (f.type >= 0) {
      refused(ui_text("tool", "工具"), s->library);
    }
  }
  if (taken) make_pocket0_current();
  if (auto fn = s->entry<MvReadStartPointFn>(kReadStartPoint)) {
    // The present control point is the default, so a reader that writes nothing changes nothing.
    // The spare elements give room beyond the three coordinates.
    double p[8] = {g_nc_state.control_point[0], g_nc_state.control_point[1], g_nc_state.control_point[2]};
    fn(p);
    if (std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2])) {
      NcState& nc = g_nc_state;
      // Motion ends, block ends and last programmed point must all agree with the new control
      // point, or the first motion would begin at the old place. An active run's start point moves
      // too, since plugin_sim_run returns the tool there after a failure or abort.
      for (int a = 0; a < 3; ++a) {
        nc.start_point[a] = nc.control_point[a] = p[a];
        nc.motion.move_start[a] = nc.motion.move_end[a] = p[a];
        nc.motion.block_start[a] = nc.motion.block_end[a] = nc.last_prog[a] = p[a];
        if (run_active()) g_run.start_point[a] = p[a];
      }
    }
  }
}

// Without a reader or its path entry the answer is the same as at the path's end.
bool plugin_read_path(PathReaderElement* e) {
  PluginSlot* s = reader_slot();
  auto fn = s ? s->entry<MvReadPathFn>(kReadPath) : nullptr;
  if (!fn) return false;
  // Room beyond the promised three doubles of each point.
  double end[8] = {}, center[8] = {};
  PathReaderElement got;
  // Starts at 0, so a plug-in that does not write it ends the path instead of repeating it
  // forever.
  got.more = 0;
  fn(&got.line, &got.type, &got.user, end, center, &got.plane, &got.feed, &got.user2, &got.style, &got.more);
  // Progress counts delivered elements only, and only for a reader that offers a total; the
  // closing call with more 0 is not counted.
  if (got.more != 0 && s->entry<MvReadTotalBlockFn>(kReadTotalBlock)) progress_increment();
  std::copy(end, end + 3, got.end);
  std::copy(center, center + 3, got.center);
  // Styles outside 0 to 9 fall back to 0, so later code can rely on that range.
  if (got.style < 0 || got.style > 9) got.style = 0;
  *e = got;
  return got.more != 0;
}

void plugin_read_path_skip(int* more) {
  PathReaderElement scratch;
  *more = plugin_read_path(&scratch) ? 1 : 0;
}

bool plugin_read_find(const std::string& nc_path, int line, PathReaderElement* hit) {
  PluginSlot* s = reader_slot();
  auto path = s ? s->entry<MvReadPathFn>(kReadPath) : nullptr;
  // Opening the program again would move the reader's place, so the search is refused while the
  // interpreter holds it open.
  if (!path || line == 0 || g_nc_state.in.path_reader_open) return false;
  if (auto open = s->entry<MvReadOpenFn>(kReadOpen)) {
    std::vector<char> arg = plugin_text_arg(nc_path);
    open(arg.data());
  }
  const long want = std::labs(static_cast<long>(line));
  bool read = false;
  long number = 0;
  // The bound ends the search even when the elements' line numbers never meet the wanted one.
  for (long n = 0; n < want; ++n) {
    double end[8] = {}, center[8] = {};
    PathReaderElement e;
    e.more = 0;
    path(&e.line, &e.type, &e.user, end, center, &e.plane, &e.feed, &e.user2, &e.style, &e.more);
    // The closing element is not copied, so the hit stays the last real one.
    if (e.more == 0) break;
    std::copy(end, end + 3, e.end);
    std::copy(center, center + 3, e.center);
    *hit = e;
    read = true;
    number = e.line > 0 ? e.line : number + 1;
    if (number == want) break;
  }
  if (auto close = s->entry<MvReadCloseFn>(kReadClose)) close();
  return read;
}

void plugin_read_close() {
  PluginSlot* s = reader_slot();
  if (!s) return;
  if (auto fn = s->entry<MvReadCloseFn>(kReadClose)) fn();
}

void plugin_nccom_comment(const std::string& comment) {
  if (!g_plugins.nccom_enabled || !g_plugins.nccom.handle) return;
  comment_entries(comment, false);
}

void plugin_nccom_file(const std::string& nc_path) {
  if (!g_plugins.nccom_enabled || !g_plugins.nccom.handle) return;
  // The flag is set only when something was adopted; plugin_program_selected clears it for the
  // next program.
  if (comment_entries(nc_path, true)) g_nc_state.keep_pocket0 = 1;
}

void plugin_program_selected(const std::string& nc_path) {
  // Cleared before the file entries run, because they may set it again for this program.
  g_nc_state.keep_pocket0 = 0;
  g_nc_selection.reader = plugin_slot_for_name(kPluginReader, nc_path);
  if (g_nc_selection.reader >= 0)
    g_nc_hooks.read_path = plugin_read_path;
  else
    g_nc_hooks.read_path = nullptr;
  plugin_nccom_file(nc_path);
  // Runs on each selection and enables the menu command of each loaded simulator; the command
  // number is the first one plus the slot.
  if (g_plugin_menu_hooks.set_enabled) {
    for (int k = 0; k < kPluginSlotsPerFamily; ++k)
      if (plugin_slot_loaded(kPluginSimulator, k))
        g_plugin_menu_hooks.set_enabled(kCmdSimulatorFirst + k, true);
  }
}

void plugin_nc_install() {
  g_nc_hooks.comment = plugin_nccom_comment;
  g_nc_hooks.open_path = plugin_read_start;
  g_nc_hooks.close_path = plugin_read_close;
  g_nc_hooks.read_path = g_nc_selection.reader >= 0 ? plugin_read_path : nullptr;
  // An earlier reset hook is captured and runs first, so installing this one does not drop its
  // work.
  auto previous = g_nc_hooks.reset;
  g_nc_hooks.reset = [previous] {
    if (previous) previous();
    g_comment_results = CommentResults{};
  };
  g_nc_selection_host.reader_for = [](int, const std::string& path) { plugin_program_selected(path); };
}

void plugin_nc_reset() {
  g_comment_results = CommentResults{};
}
