#include "nc/nc_state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "common/controller_def.h"
#include "nc/block_parser.h"
#include "nc/line_input.h"
#include "nc/nc_hooks.h"
#include "nc/transforms.h"

NcState g_nc_state;
NcHooks g_nc_hooks;

void nc_warn(std::string text) {
  NcWarning w;
  w.line = g_nc_state.in.motion_line;
  w.text = std::move(text);
  g_nc_state.warnings.push_back(w);
}

namespace {

// After every controller read: the in-memory program is rebuilt on demand; the plane, the work origin and
// the stop mode ("STOP OPTION") follow the new definitions.
void on_controller_read() {
  nc_reset_program_buffers();
  g_nc_state.programmed_plane = g_controller.initial_plane;
  g_nc_state.in.stop_mode = g_controller.stop_option;
  // "OSP" K distances of G73/G83 hold until the controller file is read again.
  g_nc_state.osp_cycle_d_g73 = -1;
  g_nc_state.osp_cycle_d_g83 = -1;
  nc_select_plane();
  nc_update_work_origin();
}

const bool g_hook_installed = [] {
  g_ctl_read_hook = &on_controller_read;
  return true;
}();

// The state's plain values lie between these members (declared in this order, none of them owning memory).
unsigned char* values_begin(NcState& s) {
  return reinterpret_cast<unsigned char*>(&s.run_mode);
}
std::size_t values_size(NcState& s) {
  return static_cast<std::size_t>(reinterpret_cast<unsigned char*>(&s.rapid_points) - values_begin(s));
}

static_assert(std::is_trivially_copyable_v<NcMotion> && std::is_trivially_copyable_v<PathReaderElement> &&
              std::is_trivially_copyable_v<NcState::Rotation>);

// The single values a mark keeps beside the plain ones, in the order of NcReadMark::counts.
template <class F>
void each_count(NcState& s, F f) {
  NcLineInput& in = s.in;
  int* ints[] = {&in.nc_line,    &in.motion_line,  &in.display_line,      &in.editor_jump_line,
                 &in.level,      &in.run_paused,   &in.stop_request,      &in.end_state,
                 &in.stop_mode,  &in.alarm_column, &s.axis_queue_index,   &s.axis_queue_count,
                 &s.held_corner, &s.arc_flag,      &s.cycle_points.index, &s.cycle_points.status};
  static_assert(sizeof(ints) / sizeof(ints[0]) == sizeof(NcReadMark::counts) / sizeof(int));
  for (std::size_t i = 0; i < sizeof(ints) / sizeof(ints[0]); ++i) f(i, *ints[i]);
}

// Where after differs from before, the live bytes take after's.
void redo_bytes(unsigned char* live, const unsigned char* before, const unsigned char* after, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (after[i] != before[i]) live[i] = after[i];
  }
}

}  // namespace

void nc_read_mark(NcReadMark& mark) {
  NcState& s = g_nc_state;
  mark.motion = s.motion;
  const std::size_t n = values_size(s);
  mark.values.resize(n);
  std::memcpy(mark.values.data(), values_begin(s), n);
  each_count(s, [&](std::size_t i, int& v) { mark.counts[i] = v; });
  mark.line = s.in.line;
  mark.position = s.in.main_file ? std::ftell(s.in.main_file) : -1;
  mark.warnings = s.warnings.size();
}

void nc_read_restore(const NcReadMark& mark, bool position) {
  NcState& s = g_nc_state;
  s.motion = mark.motion;
  std::memcpy(values_begin(s), mark.values.data(), std::min(mark.values.size(), values_size(s)));
  each_count(s, [&](std::size_t i, int& v) { v = mark.counts[i]; });
  s.in.line = mark.line;
  if (position && s.in.main_file && mark.position >= 0) std::fseek(s.in.main_file, mark.position, SEEK_SET);
  if (s.warnings.size() > mark.warnings) s.warnings.resize(mark.warnings);
}

void nc_read_redo(const NcReadMark& before, NcReadMark& after) {
  NcState& s = g_nc_state;
  redo_bytes(reinterpret_cast<unsigned char*>(&s.motion),
             reinterpret_cast<const unsigned char*>(&before.motion),
             reinterpret_cast<const unsigned char*>(&after.motion), sizeof(NcMotion));
  const std::size_t n = std::min({values_size(s), before.values.size(), after.values.size()});
  redo_bytes(values_begin(s), before.values.data(), after.values.data(), n);
  each_count(s, [&](std::size_t i, int& v) {
    if (after.counts[i] != before.counts[i]) v = after.counts[i];
  });
  if (after.line != before.line) s.in.line.swap(after.line);
}
