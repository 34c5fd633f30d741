#include "workpiece/cut_step.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "common/controller_def.h"
#include "common/log.h"
#include "common/settings.h"
#include "workpiece/cut_band.h"
#include "workpiece/cut_tools.h"
#include "workpiece/work_grid.h"

using cut_detail::BandState;
using cut_detail::BandTally;
using cut_detail::ContactAcc;
using cut_detail::StepCtx;

CutSettings g_cut_settings;
CutMotion g_cut_motion;
WatchCell g_watch_cell;
CutStepResult g_cut_result;
DirtyRect g_dirty_rect;
ReqLengths g_req_lengths;
CutParams g_cut_params;
std::int64_t g_cut_cells_visited = 0;

namespace {

struct Worker {
  std::thread thread;
};

// A worker that has finished its part, and the caller waiting for the others, look this long for the next
// event before they sleep: the parts of a job end within microseconds of each other, and the next motion's
// job follows within tens of microseconds, while waking a sleeping thread costs tens of microseconds on a
// busy machine and far more on an idle virtual machine, whose halted processors must be woken first (there
// 50 µs left the workers asleep at nearly every job and eight threads no faster than one). Beyond that
// nobody burns time while there is nothing to do.
constexpr auto kSpinTime = std::chrono::microseconds(150);

using cut_detail::cpu_pause;

// Looks at value until it differs from old or the spin time is over; returns the value last seen.
template <class T>
T spin_while_equal(const std::atomic<T>& value, T old) {
  T now = value.load(std::memory_order_acquire);
  if (now != old) return now;
  const auto until = std::chrono::steady_clock::now() + kSpinTime;
  for (;;) {
    for (int i = 0; i < 32; ++i) {
      cpu_pause();
      now = value.load(std::memory_order_acquire);
      if (now != old) return now;
    }
    if (std::chrono::steady_clock::now() >= until) return now;
  }
}

using PartJob = void (*)(int part, void* user);

struct Engine {
  std::vector<BandState> bands;  // threadnc records (at least 1)
  BandState single;              // the unthreaded band
  std::vector<double> coord;     // i * pitch
  double coord_pitch = 0.0;
  std::vector<double> row_volume, row_rvolume;
  std::vector<std::unique_ptr<Worker>> workers;  // threadnc - 1 threads (fewer when some could not start)
  // The parts of a job are claimed by the workers and the calling thread: the job number in the high half,
  // the part count and the next part in the low half, so that a worker that comes late for a job cannot
  // claim a part of the next one. Two jobs may be open at once: a job chained to the current one becomes
  // claimable the moment the current one's parts are all claimed (its parts wait for what they need of it).
  std::atomic<std::uint64_t> claim{0};
  std::atomic<std::uint64_t> chained{0};  // the claim word of the job chained to the current one (0: none)
  std::atomic<std::uint32_t> wake{0};     // raised for every job handed to the workers (they sleep on it)
  std::atomic<int> sleepers{0};           // workers asleep on wake
  std::atomic<int> caller_sleeps{0};      // the caller is asleep on a job's parts_done
  // Per job, by the job number's lowest bit.
  struct Slot {
    std::atomic<int> parts_done{0};  // parts of the job finished
    std::atomic<PartJob> job{nullptr};
    std::atomic<void*> user{nullptr};
    int parts = 0;      // parts of the job the caller started
    bool open = false;  // the job may still have parts running (the caller has not waited for it)
  };
  Slot slots[2];
  std::uint32_t job_number = 0;  // of the job the caller started last
  std::atomic<int> quit{0};
  StepCtx ctx;
  bool logged_thread_failure = false;

  // Workers still running at exit are ended (a joinable thread must not be destroyed).
  ~Engine() {
    if (workers.empty()) return;
    quit.store(1, std::memory_order_release);
    wake.fetch_add(1, std::memory_order_release);
    wake.notify_all();
    for (auto& w : workers) {
      if (w->thread.joinable()) w->thread.join();
    }
  }
};

Engine& engine() {
  static Engine e;
  return e;
}

void ensure_coord(int n, double pitch) {
  Engine& e = engine();
  if (static_cast<int>(e.coord.size()) >= n && e.coord_pitch == pitch) return;
  e.coord.resize(static_cast<std::size_t>(std::max(n, 1)));
  for (std::size_t i = 0; i < e.coord.size(); ++i) e.coord[i] = static_cast<double>(i) * pitch;
  e.coord_pitch = pitch;
}

void ensure_rows(int ny) {
  Engine& e = engine();
  if (static_cast<int>(e.row_volume.size()) < ny) {
    e.row_volume.assign(static_cast<std::size_t>(ny), 0.0);
    e.row_rvolume.assign(static_cast<std::size_t>(ny), 0.0);
  }
}

// Truncation and ceiling of a cell coordinate, kept within the int range.
int clamp_int(double v) {
  if (!(v > -2.0e9)) return v != v ? 0 : -2000000000;
  if (!(v < 2.0e9)) return 2000000000;
  return static_cast<int>(v);
}

// Claims and runs one part of job number `number`; false when none is left.
bool run_one_claimed(std::uint32_t number) {
  Engine& e = engine();
  std::uint64_t c = e.claim.load(std::memory_order_acquire);
  for (;;) {
    if (static_cast<std::uint32_t>(c >> 32) != number) return false;
    const int parts = static_cast<int>((c >> 16) & 0xFFFFu);
    const int part = static_cast<int>(c & 0xFFFFu);
    if (part >= parts) return false;
    // Sequentially consistent, as the chaining's store and look are: a chained job is never left waiting
    // by a claim of the last part that missed it while its chaining missed that claim.
    if (e.claim.compare_exchange_weak(c, c + 1, std::memory_order_seq_cst, std::memory_order_acquire)) {
      Engine::Slot& s = e.slots[number & 1u];
      s.job.load(std::memory_order_relaxed)(part, s.user.load(std::memory_order_relaxed));
      if (s.parts_done.fetch_add(1, std::memory_order_seq_cst) + 1 == parts &&
          e.caller_sleeps.load(std::memory_order_seq_cst))
        s.parts_done.notify_all();
      return true;
    }
  }
}

// Runs the parts of job number `number` until none is left.
void run_claimed(std::uint32_t number) {
  while (run_one_claimed(number)) {
  }
}

// Lets the job chained to job `number` be claimed once every part of that one is claimed; true when the
// claim word has moved past `number`.
bool advance_chain(std::uint32_t number) {
  Engine& e = engine();
  std::uint64_t c = e.claim.load(std::memory_order_seq_cst);
  if (static_cast<std::uint32_t>(c >> 32) != number) return true;
  const std::uint64_t next = e.chained.load(std::memory_order_seq_cst);
  if (next == 0 || static_cast<std::uint32_t>(next >> 32) != number + 1) return false;
  if ((c & 0xFFFFu) < ((c >> 16) & 0xFFFFu)) return false;
  if (e.claim.compare_exchange_strong(c, next, std::memory_order_seq_cst, std::memory_order_acquire)) {
    e.wake.fetch_add(1, std::memory_order_seq_cst);
    if (e.sleepers.load(std::memory_order_seq_cst) > 0) e.wake.notify_one();
  }
  return true;
}

// seen: the wake count when the thread was created, so that no job or quit after that is missed.
void worker_main(std::uint32_t seen) {
  Engine& e = engine();
  for (;;) {
    std::uint32_t now = spin_while_equal(e.wake, seen);
    if (now == seen) {
      // Counted before the value is read again, so that the caller either sees a sleeper or the worker
      // sees the new job.
      e.sleepers.fetch_add(1, std::memory_order_seq_cst);
      while ((now = e.wake.load(std::memory_order_seq_cst)) == seen)
        e.wake.wait(seen, std::memory_order_acquire);
      // The caller wakes one sleeper; the woken wake the rest, off the caller's way. A sleeper counted
      // after this look sees the new wake count itself.
      if (e.sleepers.fetch_sub(1, std::memory_order_seq_cst) > 1) e.wake.notify_all();
    }
    seen = now;
    if (e.quit.load(std::memory_order_acquire)) return;
    // The job and the jobs chained to it, one after the other.
    for (;;) {
      const auto number = static_cast<std::uint32_t>(e.claim.load(std::memory_order_acquire) >> 32);
      run_claimed(number);
      if (!advance_chain(number)) break;
    }
  }
}

void reset_results() {
  g_cut_result = CutStepResult{};
}

std::vector<const BandTally*>& band_list() {
  static std::vector<const BandTally*> list;
  return list;
}

void fold_contact(ContactRecord& out, const ContactAcc& a, int& any) {
  if (!a.any) return;
  any = 1;
  if (a.min_r < out.min_radius) {
    out.min_radius = a.min_r;
    out.min_height = a.min_h;
  }
  if (a.max_r > out.max_radius) {
    out.max_radius = a.max_r;
    out.max_height = a.max_h;
  }
}

// The band's own contacts and, when they count, its pending clearance contacts, in recording order.
ContactAcc band_contacts(const BandTally& b, bool with_pending) {
  if (!with_pending || !b.pending.any) return b.contact;
  if (!b.contact.any) return b.pending;
  ContactAcc out = b.contact;
  const ContactAcc& p = b.pending;
  if (p.min_r < out.min_r || (p.min_r == out.min_r && p.min_seq < out.min_seq)) {
    out.min_r = p.min_r;
    out.min_h = p.min_h;
    out.min_seq = p.min_seq;
  }
  if (p.max_r > out.max_r || (p.max_r == out.max_r && p.max_seq < out.max_seq)) {
    out.max_r = p.max_r;
    out.max_h = p.max_h;
    out.max_seq = p.max_seq;
  }
  return out;
}

void fold_class(int& acc, int cls) {
  if (cls == -1) return;
  if (acc == -1) {
    acc = cls;
  } else if (acc == 2) {
    if (cls == 3 || cls == 0) acc = 0;
  } else if (acc == 3) {
    if (cls == 2 || cls == 0) acc = 0;
  }
}

void paint_row(const StepCtx& c, int row, const std::vector<std::uint8_t>& mask, int lo, int hi,
               const BandState* owner) {
  if (row < 0 || row >= c.grid.ny || lo > hi) return;
  std::uint8_t* at = c.grid.attrs + static_cast<std::int64_t>(row) * c.grid.nx;
  for (int i = lo; i <= hi; ++i) {
    if (!mask[static_cast<std::size_t>(i)]) continue;
    // A paint from an earlier band came before the owner's own cuts, which clear the paint bit again.
    if (owner && owner->first_cut[static_cast<std::size_t>(i)]) continue;
    at[i] |= kCellPaint;
  }
}

// Merges the bands' results in band order into the step results.
void merge_bands(const CutMotion& m, BandState* bands, int n, int y0, int y1) {
  Engine& e = engine();
  const StepCtx& c = e.ctx;
  CutStepResult& r = g_cut_result;
  std::vector<const BandTally*>& list = band_list();
  list.assign(static_cast<std::size_t>(n), nullptr);
  for (int i = 0; i < n; ++i) {
    if (bands[i].band.first_row <= bands[i].band.last_row) list[static_cast<std::size_t>(i)] = &bands[i];
  }
  cut_detail::merge_tallies(m.control_point, list.data(), n);
  // Paint bits that fell outside their band, in the order one thread would have set them.
  for (int i = 0; i < n; ++i) {
    BandState& b = bands[i];
    if (b.band.first_row > b.band.last_row) continue;
    paint_row(c, b.band.first_row - 1, b.paint_prev, b.prev_lo, b.prev_hi, nullptr);
    const BandState* owner = nullptr;
    for (int j = i + 1; j < n; ++j) {
      if (bands[j].band.first_row <= bands[j].band.last_row) {
        if (bands[j].band.first_row == b.band.last_row + 1) owner = &bands[j];
        break;
      }
    }
    paint_row(c, b.band.last_row + 1, b.paint_next, b.next_lo, b.next_hi, owner);
  }
  for (int i = 0; i < n; ++i) bands[i].clear_paint_masks();
  double v = 0.0, rv = 0.0;
  for (int iy = y0; iy <= y1; ++iy) {
    v += e.row_volume[static_cast<std::size_t>(iy)];
    rv += e.row_rvolume[static_cast<std::size_t>(iy)];
    e.row_volume[static_cast<std::size_t>(iy)] = 0.0;
    e.row_rvolume[static_cast<std::size_t>(iy)] = 0.0;
  }
  r.volume += v;
  r.radius_volume += rv;
}

void reset_dirty_rect(RunMode run_mode, int step_index) {
  if (run_mode == RunMode::real || (run_mode == RunMode::skip && step_index == 1)) g_dirty_rect.clear();
}

// The tip: work origin + control point - grid origin, the SHIFT taken off the tool axis.
void step_tip(const GridView& grid, const CutMotion& m, double tip[3]) {
  for (int k = 0; k < 3; ++k) tip[k] = m.work_origin[k] + m.control_point[k];
  tip[0] -= grid.origin[0];
  tip[1] -= grid.origin[1];
  const int axis = std::clamp(m.tool_axis, 0, 2);
  tip[axis] -= g_current_tool.shift;
}

// The half size of the square of cells the step examines.
double box_radius(int clearance_mode, double tip_z, double top_z) {
  const ToolProfile& p = g_tool_profile;
  if (g_cut_settings.arbor_check == kArborNo) return clearance_mode ? p.clearance_radius : p.cutting_radius;
  const double raise =
      g_cut_settings.arbor_check == kArborOutput ? g_req_lengths.stickout - g_current_tool.length.l[0] : 0.0;
  if (p.attachment_check) {
    for (int j = std::min(g_current_tool.attachment.count, kAttachSlots - 1); j >= 1; --j) {
      if (tip_z + p.attach_height[j - 1] + raise < top_z) return p.attach_half_width[j];
    }
  }
  const ArborRecord& a = g_current_tool.arbor;
  if (a.defined) {
    for (int k = std::min(a.count, kHolderRadii - 2); k >= 1; --k) {
      if (tip_z + p.holder_height[k - 1] + raise < top_z) {
        if (a.kind == 2 && a.taper[k - 1]) return p.holder_radius[k + 1];
        return p.holder_radius[k];
      }
    }
  }
  if (clearance_mode && p.neck_radius == p.cutting_radius) return p.clearance_radius;
  return p.neck_radius;
}

}  // namespace

namespace cut_detail {

bool (*g_refuse_worker_start)(int band) = nullptr;

namespace {

// Opens job number `number` in its slot; the claim word is the caller's to publish.
std::uint64_t open_job(std::uint32_t number, PartJob job, void* user, int parts) {
  Engine::Slot& s = engine().slots[number & 1u];
  s.job.store(job, std::memory_order_relaxed);
  s.user.store(user, std::memory_order_relaxed);
  s.parts_done.store(0, std::memory_order_relaxed);
  s.parts = parts;
  s.open = true;
  return (static_cast<std::uint64_t>(number) << 32) | (static_cast<std::uint64_t>(parts) << 16);
}

}  // namespace

std::uint32_t start_parts(PartJob job, void* user, int parts) {
  Engine& e = engine();
  finish_parts();
  if (parts <= 0) return 0;
  if (e.workers.empty() || parts == 1) {
    for (int p = 0; p < parts; ++p) job(p, user);
    return 0;
  }
  parts = std::min(parts, 0xFFFF);
  e.job_number += 1;
  e.claim.store(open_job(e.job_number, job, user, parts), std::memory_order_release);
  e.wake.fetch_add(1, std::memory_order_seq_cst);
  // Workers still looking for work need no system call to start; of the sleepers one is woken here, and
  // it wakes the others.
  if (e.sleepers.load(std::memory_order_seq_cst) > 0) e.wake.notify_one();
  return e.job_number;
}

std::uint32_t chain_parts(PartJob job, void* user, int parts) {
  Engine& e = engine();
  Engine::Slot& current = e.slots[e.job_number & 1u];
  parts = std::min(parts, 0xFFFF);
  if (e.workers.empty() || parts < 2 || !current.open || e.slots[(e.job_number + 1) & 1u].open) return 0;
  e.job_number += 1;
  e.chained.store(open_job(e.job_number, job, user, parts), std::memory_order_seq_cst);
  advance_chain(e.job_number - 1);
  return e.job_number;
}

bool help_part(std::uint32_t number) {
  Engine& e = engine();
  if (number == 0 || !e.slots[number & 1u].open) return false;
  if (run_one_claimed(number)) return true;
  advance_chain(number);
  return false;
}

void finish_job(std::uint32_t number) {
  Engine& e = engine();
  Engine::Slot& s = e.slots[number & 1u];
  if (number == 0 || !s.open) return;
  s.open = false;
  const int parts = s.parts;
  run_claimed(number);
  advance_chain(number);
  int done = s.parts_done.load(std::memory_order_acquire);
  while (done != parts) {
    const int old = done;
    done = spin_while_equal(s.parts_done, old);
    if (done != old) continue;
    e.caller_sleeps.store(1, std::memory_order_seq_cst);
    while ((done = s.parts_done.load(std::memory_order_seq_cst)) != parts)
      s.parts_done.wait(done, std::memory_order_acquire);
    e.caller_sleeps.store(0, std::memory_order_relaxed);
  }
}

void finish_parts() {
  const Engine& e = engine();
  // The older of two open jobs first: the later one's parts may wait for it.
  finish_job(e.job_number - 1);
  finish_job(e.job_number);
}

void run_parts(PartJob job, void* user, int parts) {
  start_parts(job, user, parts);
  finish_parts();
}

void fold_side_class(int& acc, int cls) {
  fold_class(acc, cls);
}

void begin_step_results(RunMode run_mode, int step_index) {
  reset_results();
  reset_dirty_rect(run_mode, step_index);
}

// The requirements of the bands before and of band b.
static void combine_req(ReqLengths& q, const ReqLengths& b) {
  q.stickout = std::max(q.stickout, b.stickout);
  q.under_neck = std::max(q.under_neck, b.under_neck);
  q.neck_slope = std::max(q.neck_slope, b.neck_slope);
  q.flute_height = std::max(q.flute_height, b.flute_height);
  q.tip_width = std::max(q.tip_width, b.tip_width);
  q.centre_height = std::max(q.centre_height, b.centre_height);
  q.taper = q.taper < 0.0 || b.taper < 0.0 ? -1.0 : std::max(q.taper, b.taper);
}

void combine_tally(BandTally& acc, const BandTally& b) {
  acc.active = 1;
  acc.visited += b.visited;
  acc.cut |= b.cut;
  acc.hit_taper |= b.hit_taper;
  acc.hit_arbor |= b.hit_arbor;
  acc.hit_beyond |= b.hit_beyond;
  acc.hit_length |= b.hit_length;
  acc.hit_chip |= b.hit_chip;
  acc.marks |= b.marks;
  acc.watch |= b.watch;
  if (!b.rect.empty()) {
    acc.rect.add(b.rect.min_x, b.rect.min_y);
    acc.rect.add(b.rect.max_x, b.rect.max_y);
  }
  const ContactAcc c = band_contacts(b, acc.clearance > 0);
  if (c.any) {
    ContactAcc& a = acc.contact;
    a.any = 1;
    if (c.min_r < a.min_r) {
      a.min_r = c.min_r;
      a.min_h = c.min_h;
    }
    if (c.max_r > a.max_r) {
      a.max_r = c.max_r;
      a.max_h = c.max_h;
    }
  }
  if (b.clearance != 0) acc.clearance = b.clearance;
  fold_class(acc.dir_class, b.dir_class);
  combine_req(acc.req, b.req);
}

void combine_plain_tally(BandTally& acc, std::int64_t visited, bool cut, int dir_class, int clearance,
                         const ReqLengths& req) {
  acc.active = 1;
  acc.visited += visited;
  acc.cut |= cut ? 1 : 0;
  if (clearance != 0) acc.clearance = clearance;
  fold_class(acc.dir_class, dir_class);
  combine_req(acc.req, req);
}

void merge_tallies(const double position[3], const BandTally* const* tallies, int n) {
  CutStepResult& r = g_cut_result;
  int any_contact = 0;
  ReqLengths req = g_req_lengths;
  for (int i = 0; i < n; ++i) {
    if (!tallies[i]) continue;
    const BandTally& b = *tallies[i];
    g_cut_cells_visited += b.visited;
    r.cut |= b.cut;
    r.hit_taper |= b.hit_taper;
    r.hit_arbor |= b.hit_arbor;
    r.hit_beyond |= b.hit_beyond;
    r.hit_length |= b.hit_length;
    r.hit_chip |= b.hit_chip;
    if (b.marks) g_work_grid.marks_state = 2;
    if (b.watch) g_watch_cell.flag = 1;
    if (!b.rect.empty()) {
      g_dirty_rect.add(b.rect.min_x, b.rect.min_y);
      g_dirty_rect.add(b.rect.max_x, b.rect.max_y);
    }
    fold_contact(r.contact, band_contacts(b, r.clearance > 0), any_contact);
    if (b.clearance != 0) r.clearance = b.clearance;
    fold_class(r.dir_class, b.dir_class);
    combine_req(req, b.req);
  }
  // No taper length can clear once any requirement says so (also one from an earlier step).
  if (req.taper < 0.0) req.taper = -1.0;
  g_req_lengths = req;
  if (any_contact) {
    r.contact.tool_pocket = g_current_tool.pocket;
    for (int k = 0; k < 3; ++k) r.contact.position[k] = position[k];
  }
}

void fill_tool_ctx(StepCtx& c) {
  c.prof = &g_tool_profile;
  c.arbor = &g_current_tool.arbor;
  c.tool_type = g_current_tool.tool.type;
  c.convex = g_current_tool.tool.corner_r > 0.0f;
  c.holder = g_current_tool.arbor.defined != 0;
  c.length_type = g_current_tool.length.type;
  for (int k = 0; k < 6; ++k) c.len[k] = g_current_tool.length.l[k];
}

// Fills the step context from the parameters, the tool, the settings and the motion.
void fill_step_ctx(StepCtx& c, const CutMotion& m, const CutParams& q) {
  const CutSettings& s = g_cut_settings;
  Engine& e = engine();
  ensure_coord(std::max(q.grid.nx, q.grid.ny), q.grid.pitch);
  ensure_rows(q.grid.ny);
  static_cast<CutParams&>(c) = q;
  c.coord = e.coord.data();
  fill_tool_ctx(c);
  c.view = &g_view_projection;
  const ToolRecord& t = g_current_tool.tool;
  c.diameter = t.diameter;
  c.arbor_check = s.arbor_check;
  c.height_check = s.height_check;
  c.chipw_check = s.chipw_check;
  c.rapid_hit = s.interference != 0 && (m.motion_type == 0 || s.rapid_feedrate <= m.feed);
  c.fast = m.run_fast;
  c.optimize = m.run_optimize;
  c.volume_on = m.run_optimize || m.tool_limit_type != 0;
  c.torque = s.v_value_torque;
  c.penki = s.check_radius_penki && m.radius_alarm_pending;
  c.no_display = m.no_display;
  c.move_x = m.control_point[0] - m.prev_point[0];
  c.move_y = m.control_point[1] - m.prev_point[1];
  c.move_zero = c.move_x == 0.0 && c.move_y == 0.0;
  c.pen_code = g_current_tool.pen_code;
  c.line_no = cell_line_no(m);
  c.watch_index = g_watch_cell.index;
  c.watch_has_height = g_watch_cell.has_height;
  c.watch_height = g_watch_cell.height;
  c.draw_step = std::max(1, g_view_projection.draw_step);
  const bool screen = !m.no_display && q.run_mode != RunMode::result && q.grid.screen_x;
  c.screen_x = screen ? q.grid.screen_x : nullptr;
  c.screen_y = screen ? q.grid.screen_y : nullptr;
  c.peak_active = m.peak_active;
  c.peak_depth_limit = m.peak_depth_limit;
  c.peak_xy_length = m.peak_xy_length;
  c.peak_factor = m.peak_factor;
  c.row_volume = e.row_volume.data();
  c.row_rvolume = e.row_rvolume.data();
}

bool step_params(const GridView& grid, const CutMotion& m, const CutStepDelta& step, int axis_dir,
                 CutParams& q, int& y0, int& y1) {
  q.grid = grid;
  double* tip = q.tip;
  step_tip(grid, m, tip);
  const CutSettings& s = g_cut_settings;
  q.flute_top = 3.0e38f;
  if (s.height_check != kCheckNo) q.flute_top = static_cast<float>(g_current_tool.tool.flute_length + tip[2]);
  if (tip[2] > grid.top_z) return false;
  const int clearance_mode = m.run_optimize || (m.motion_type == 0 && !m.run_fast && s.tool_clearance != 0);
  const double r = box_radius(clearance_mode, tip[2], grid.top_z);
  const int nx = grid.nx, ny = grid.ny;
  const double pitch = grid.pitch;
  int x0 = 0, x1 = 0;
  if (!cut_box_to_cells(tip, r, pitch, nx, ny, axis_dir, step.dx, step.dy, x0, x1, y0, y1)) return false;
  y0 = std::max(y0, 0);
  y1 = std::min(y1, ny - 1);
  const int c = clamp_int(tip[0] / pitch);
  q.run_mode = step.run_mode;
  q.x0 = std::max(x0, 0);
  q.x1 = std::min(x1, nx - 1);
  q.left_on = c >= 0;
  q.left_start = std::min(c, nx - 1);
  q.right_on = c + 1 <= nx - 1;
  q.right_start = std::max(c + 1, 0);
  q.clearance_mode = clearance_mode;
  q.corner_z = tip[2] + g_tool_profile.corner_centre_height;
  q.axis_dir = axis_dir;
  q.step_dx = step.dx;
  q.step_dy = step.dy;
  return true;
}

int step_axis_dir(const CutMotion& m, const CutStepDelta& step) {
  const double dx = step.dx, dy = step.dy;
  int axis_dir = 0;
  if ((m.motion_type == 0 || m.motion_type == 1) && step.dz == 0.0 && (m.plane == 17 || m.plane == -17)) {
    if (dx > 0.0 && dy == 0.0) axis_dir = 1;
    if (dx < 0.0 && dy == 0.0) axis_dir = -1;
    if (dx == 0.0 && dy > 0.0) axis_dir = 2;
    if (dx == 0.0 && dy < 0.0) axis_dir = -2;
  }
  return axis_dir;
}

// The common start of the band cutter's and the radius tool's step: empties the results and, by run mode,
// the changed-cells rectangle, derives the tip, and fills the parameters with the grid and the step part.
// Returns false when the tool cannot reach the grid (the tip above the top, a rectangle beside the grid);
// y0 and y1 are the rows to cut.
bool prepare_step(const GridView& grid, const CutMotion& m, const CutStepDelta& step, int axis_dir, int& y0,
                  int& y1) {
  begin_step_results(step.run_mode, step.step_index);
  return step_params(grid, m, step, axis_dir, g_cut_params, y0, y1);
}

// Cuts rows y0..y1 as one band on the calling thread (radius tools, OUTPUT requirements, small steps).
void cut_single_band(const CutMotion& m, int y0, int y1, bool radius) {
  Engine& e = engine();
  StepCtx& c = e.ctx;
  fill_step_ctx(c, m, g_cut_params);
  BandState& b = e.single;
  b.begin(g_req_lengths, c.grid.nx);
  b.band.first_row = y0;
  b.band.last_row = y1;
  b.band.threaded = 0;
  cut_rows(b, c, radius);
  merge_bands(m, &b, 1, y0, y1);
}

}  // namespace cut_detail

void cut_settings_load() {
  const Settings& s = g_settings;
  CutSettings& c = g_cut_settings;
  c.interference = s.rapid_check;
  c.arbor_check = s.arbor_check;
  c.height_check = s.height_check;
  c.chipw_check = s.chip_check;
  c.tool_clearance = s.tool_clearance;
  c.rapid_feedrate = s.rapid_feedrate_mm_min;
  c.v_value_torque = s.v_value_torque;
  c.threadnc = std::max(0, s.cut_bands);
  c.check_radius_penki = g_controller.radius_check && g_controller.radius_check_penki;
}

void cut_set_model(const GridView& grid) {
  Engine& e = engine();
  const int n = std::max(g_cut_settings.threadnc, 1);
  if (static_cast<int>(e.bands.size()) != n && e.workers.empty()) e.bands.resize(static_cast<std::size_t>(n));
  for (BandState& b : e.bands) b.begin(g_req_lengths, grid.nx);
  e.single.begin(g_req_lengths, grid.nx);
  ensure_rows(grid.ny);
  cut_kegaki_take_reference(grid);
}

void cut_threads_start() {
  Engine& e = engine();
  cut_threads_stop();
  const int n = g_cut_settings.threadnc;
  if (n <= 0) return;
  e.bands.resize(static_cast<std::size_t>(n));
  e.quit.store(0, std::memory_order_release);
  for (int i = 0; i < n; ++i) e.bands[static_cast<std::size_t>(i)].band.threaded = 0;
  for (int i = 0; i < n - 1; ++i) {
    auto w = std::make_unique<Worker>();
    try {
      if (cut_detail::g_refuse_worker_start && cut_detail::g_refuse_worker_start(i))
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      w->thread = std::thread(worker_main, e.wake.load(std::memory_order_acquire));
    } catch (const std::system_error&) {
      if (!e.logged_thread_failure) {
        log_write("cutting worker thread could not be started; the calling thread cuts its bands\n");
        e.logged_thread_failure = true;
      }
      continue;
    }
    e.bands[static_cast<std::size_t>(i)].band.threaded = 1;
    e.workers.push_back(std::move(w));
  }
}

void cut_threads_stop() {
  Engine& e = engine();
  cut_kegaki_release_reference();
  cut_detail::finish_parts();
  if (e.workers.empty()) return;
  e.quit.store(1, std::memory_order_release);
  e.wake.fetch_add(1, std::memory_order_release);
  e.wake.notify_all();
  for (auto& w : e.workers) {
    if (w->thread.joinable()) w->thread.join();
  }
  e.workers.clear();
  for (BandState& b : e.bands) b.band.threaded = 0;
  e.quit.store(0, std::memory_order_release);
}

int cut_threads_running() {
  return static_cast<int>(engine().workers.size());
}

int cut_box_to_cells(const double tip[3], double r, double pitch, int nx, int ny, int axis_dir, double dx,
                     double dy, int& x0, int& x1, int& y0, int& y1) {
  if (!(pitch > 0.0)) return 0;
  x0 = clamp_int(std::ceil(((axis_dir == 1 ? tip[0] - dx : tip[0] - r)) / pitch));
  if (x0 >= nx) return 0;
  x1 = clamp_int(std::trunc((axis_dir == -1 ? tip[0] - dx : tip[0] + r) / pitch));
  if (x1 < 0) return 0;
  y0 = clamp_int(std::ceil(((axis_dir == 2 ? tip[1] - dy : tip[1] - r)) / pitch));
  if (y0 >= ny) return 0;
  y1 = clamp_int(std::trunc((axis_dir == -2 ? tip[1] - dy : tip[1] + r) / pitch));
  if (y1 < 0) return 0;
  return 1;
}

namespace {

void cut_band_part(int part, void*) {
  Engine& e = engine();
  cut_detail::cut_rows(e.bands[static_cast<std::size_t>(part)], e.ctx, false);
}

}  // namespace

void cut_step(const GridView& grid, const CutMotion& m, const CutStepDelta& step) {
  const int axis_dir = cut_detail::step_axis_dir(m, step);
  if (!grid.heights || !grid.attrs || grid.nx < 2 || grid.ny < 2 || !(grid.pitch > 0.0)) {
    reset_results();
    return;
  }
  const ToolRecord& tool = g_current_tool.tool;
  // An undefined current tool has no surface: it cuts nothing.
  if (!tool.defined) {
    reset_results();
    return;
  }
  if (tool.type == kToolScriber) {
    if (m.motion_type == 0) return;
    cut_step_kegaki(grid, m, step);
    return;
  }
  if (tool.type == kToolRadius) {
    cut_step_radius_tool(grid, m, step, axis_dir);
    return;
  }
  int y0 = 0, y1 = 0;
  if (!cut_detail::prepare_step(grid, m, step, axis_dir, y0, y1)) return;

  Engine& e = engine();
  const CutParams& q = g_cut_params;
  // While workers run, the band count is the one they were started for.
  const int n = e.workers.empty() ? g_cut_settings.threadnc : static_cast<int>(e.bands.size());
  // OUTPUT requirements feed back into the surface of the next cells: cut in row order on one thread. A
  // step too small to share, or without workers, is cut as one band: the bands' merged results are those
  // of one band by construction.
  const std::int64_t cells = static_cast<std::int64_t>(q.x1 - q.x0 + 1) * (y1 - y0 + 1);
  const bool use_workers = n > 1 && !e.workers.empty() && cells >= g_cut_settings.thread_min_cells;
  if (!use_workers || m.run_fast || g_cut_settings.arbor_check == kArborOutput) {
    cut_detail::cut_single_band(m, y0, y1, false);
  } else {
    if (static_cast<int>(e.bands.size()) < n) e.bands.resize(static_cast<std::size_t>(n));
    StepCtx& c = e.ctx;
    cut_detail::fill_step_ctx(c, m, g_cut_params);
    int first = y0;
    for (int i = 0; i < n; ++i) {
      BandState& b = e.bands[static_cast<std::size_t>(i)];
      b.begin(g_req_lengths, grid.nx);
      b.band.first_row = first;
      b.band.last_row = y0 + static_cast<int>((static_cast<std::int64_t>(y1 - y0) * (i + 1)) / n);
      first = b.band.last_row + 1;
    }
    cut_detail::run_parts(cut_band_part, nullptr, n);
    merge_bands(m, e.bands.data(), n, y0, y1);
  }
  if (g_cut_result.cut) g_work_grid.work_state = 2;
}

void cut_step_radius_tool(const GridView& grid, const CutMotion& m, const CutStepDelta& step, int axis_dir) {
  int y0 = 0, y1 = 0;
  if (!cut_detail::prepare_step(grid, m, step, axis_dir, y0, y1)) {
    reset_results();
    return;
  }
  cut_detail::cut_single_band(m, y0, y1, true);
  if (g_cut_result.cut) g_work_grid.work_state = 2;
}

double tool_profile_z_sq(double tip_z, double corner_z, double r2) {
  return tool_profile_z(tip_z, corner_z, std::sqrt(r2), r2);
}

double tool_profile_z(double tip_z, double corner_z, double r, double r2) {
  const ToolProfile& p = g_tool_profile;
  StepCtx c;
  cut_detail::fill_tool_ctx(c);
  c.tip[2] = tip_z;
  c.corner_z = corner_z;
  if (r2 <= p.cutting_radius2) return cut_detail::cutting_surface(c, r2);
  if (r2 <= p.neck_radius2) return cut_detail::neck_surface(c, r2);
  if (g_current_tool.arbor.defined && r2 <= p.max_radius2) return cut_detail::holder_surface(c, r2);
  return tip_z + p.side_slope * r + p.side_intercept;
}

void cut_record_contact(double r2, double height, double tip_z) {
  ContactRecord& c = g_cut_result.contact;
  c.tool_pocket = g_current_tool.pocket;
  const double rho = std::sqrt(r2);
  if (rho < c.min_radius) {
    c.min_radius = rho;
    c.min_height = height - tip_z;
  }
  if (rho > c.max_radius) {
    c.max_radius = rho;
    c.max_height = height - tip_z;
  }
  for (int k = 0; k < 3; ++k) c.position[k] = g_cut_motion.control_point[k];
}

void cell_paint_3x3(std::int64_t index, int ix, int iy) {
  const WorkGrid& g = g_work_grid;
  if (!g.attr || index < 0) return;
  for (int row = std::max(iy - 1, 0); row <= std::min(iy + 1, g.ny - 1); ++row) {
    for (int col = std::max(ix - 1, 0); col <= std::min(ix + 1, g.nx - 1); ++col)
      g.attr[g.index(col, row)] |= kCellPaint;
  }
}

std::int32_t cell_line_no(const CutMotion& m) {
  const std::int32_t line = m.sub_level > 0 ? m.nc_line : m.motion_line;
  return m.queued_submove ? -line : line;
}

void cut_update_cell_screen(int ix, int iy, std::int64_t index, float height) {
  const WorkGrid& g = g_work_grid;
  if (g_cut_motion.no_display || !g.screen || index < 0 || index >= g.cells) return;
  const int step = std::max(1, g_view_projection.draw_step);
  const bool row_on = iy == 0 || iy == g.ny - 1 || iy % step == 0;
  std::int32_t* sx = g.screen;
  std::int32_t* sy = g.screen + g.cells;
  if (row_on && (ix % step == 0 || ix == g.nx - 1)) g_dirty_rect.add(sx[index], sy[index]);
  view_project_int(ix * g.pitch, iy * g.pitch, height, sx[index], sy[index]);
  g_dirty_rect.add(sx[index], sy[index]);
}

void cut_reset() {
  cut_threads_stop();
  g_cut_settings = CutSettings{};
  g_cut_motion = CutMotion{};
  g_watch_cell = WatchCell{};
  g_cut_result = CutStepResult{};
  g_dirty_rect = DirtyRect{};
  g_req_lengths = ReqLengths{};
  g_cut_params = CutParams{};
  Engine& e = engine();
  e.bands.clear();
  cut_kegaki_release_reference();
}
