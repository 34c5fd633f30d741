#pragma once

// The band cutter's private interface between the cutting step (bands, threads, merging) and the row
// cutter. Not for use outside the engine.

#include <cstdint>
#include <vector>

#include "common/tool_profile.h"
#include "workpiece/cut_step.h"
#include "workpiece/grid_projection.h"
#include "workpiece/work_grid.h"

namespace cut_detail {

// Contact statistics with the order in which they were recorded, so that records kept apart can be merged
// as if they had been recorded one after the other.
struct ContactAcc {
  double min_r = 100000.0, min_h = 0.0;
  double max_r = 0.0, max_h = 0.0;
  std::int64_t min_seq = 0, max_seq = 0;
  int any = 0;
};

// The constants of one step, shared by every band and written by none (built from the cutting parameters
// before the bands start). The grid arrays and per-row sums it points to are written, each row by the one
// band that holds it.
struct StepCtx : CutParams {
  std::int32_t* screen_x = nullptr;  // null: no screen points renewed
  std::int32_t* screen_y = nullptr;
  const double* coord = nullptr;
  const ToolProfile* prof = nullptr;
  const ArborRecord* arbor = nullptr;
  const ViewProjection* view = nullptr;
  // Tool.
  int tool_type = 0;
  int convex = 1;  // the record's corner radius is above 0
  int holder = 0;  // the tool has a holder
  int length_type = 0;
  double len[6] = {0, 0, 0, 0, 0, 0};
  double diameter = 0.0;
  // Modes.
  int arbor_check = 0, height_check = 0, chipw_check = 0;
  int rapid_hit = 0;  // the rapid interference applies to this step
  int fast = 0, optimize = 0, volume_on = 0, torque = 0, penki = 0, no_display = 0;
  double move_x = 0.0, move_y = 0.0;
  int move_zero = 0;
  std::uint8_t pen_code = 0;
  std::int32_t line_no = 0;
  std::int64_t watch_index = -1;
  int watch_has_height = 0;
  float watch_height = 0.0f;
  int draw_step = 1;
  int peak_active = 0;
  double peak_depth_limit = 0.0, peak_xy_length = 0.0, peak_factor = 1.0;
  double* row_volume = nullptr;  // per-row sums, indexed by iy
  double* row_rvolume = nullptr;
};

// What one band gathers during a step, kept apart from the band's buffers so that the tallies of many
// steps can be stored and merged later. Bands written by different threads lie in different cache lines.
struct alignas(64) BandTally {
  int cut = 0, hit_taper = 0, hit_arbor = 0, hit_beyond = 0, hit_length = 0, hit_chip = 0;
  int clearance = 0;
  int dir_class = -1;
  int marks = 0;
  int watch = 0;
  int active = 0;            // the band held rows of the step
  std::int64_t visited = 0;  // cells examined
  std::int64_t seq = 0;
  ContactAcc contact;  // contacts recorded
  ContactAcc pending;  // clearance contacts that count only when an earlier band found the tool not clear
  DirtyRect rect;
  ReqLengths req;
};

// The tally of a band that has gathered nothing.
const BandTally& empty_tally();

// A band with its paint buffers.
struct BandState : BandTally {
  CutBand band;
  // Rows the band may paint directly (its own rows unless set wider); paint bits for rows beyond them go to
  // the masks (applied after the join), and the cells of the band's first row cut in this step are noted.
  int own_first = 0, own_last = -1;
  int note_first_cut = 1;  // the cells of the first row cut in this step are noted
  std::vector<std::uint8_t> paint_prev, paint_next, first_cut;
  int prev_lo = 0, prev_hi = -1, next_lo = 0, next_hi = -1, cut_lo = 0, cut_hi = -1;

  void begin(const ReqLengths& start, int nx);
  // The same for the next step of a band that began already, with the same grid width.
  void begin_again(const ReqLengths& start);
  // Whether a paint bit fell outside the rows the band may paint.
  bool painted_outside() const { return prev_lo <= prev_hi || next_lo <= next_hi; }
  // Empties the masks and the first-row marks.
  void clear_paint_masks();
};

// A pause in a loop that waits for another thread.
inline void cpu_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// When set, asked before each worker thread is started; true refuses the start as the system would when
// it has no thread to give (tests of the fallback).
extern bool (*g_refuse_worker_start)(int band);

// Cuts the rows of bs.band with the band cutter (radius: the radius tool's rules); the band paints its own
// rows directly.
void cut_rows(BandState& bs, const StepCtx& c, bool radius);
// The same, painting rows bs.own_first .. bs.own_last directly.
void cut_rows_owned(BandState& bs, const StepCtx& c, bool radius);

// Runs job(part, user) once for every part 0 .. parts - 1 on the parked workers and the calling thread, each
// part on one thread; returns when every part is done (their writes are visible then). Without workers the
// calling thread runs them all in order.
void run_parts(void (*job)(int part, void* user), void* user, int parts);
// The same in three calls, so that the calling thread can work between them: start_parts hands the parts to
// the workers and returns at once (it first finishes the jobs still open; without workers, or for one part,
// it runs them all itself); help_part runs one part of job `number` still unclaimed on the calling thread
// (false when none is left); finish_job runs the job's parts left and returns when every part of it is done,
// finish_parts does so for every open job. A part may wait for another part that was claimed before it,
// never for a later one.
// start_parts and chain_parts return the number of the job they opened (0: none, the parts ran already).
std::uint32_t start_parts(void (*job)(int part, void* user), void* user, int parts);
bool help_part(std::uint32_t number);
void finish_job(std::uint32_t number);
void finish_parts();
// Opens a job chained to the open one: its parts are claimed as soon as every part of that one is claimed,
// and may wait for parts of it. Returns its number; 0 when it cannot be chained (no workers, fewer than two
// parts, no job open, or two open already), and nothing is started then.
std::uint32_t chain_parts(void (*job)(int part, void* user), void* user, int parts);

// Engine pieces shared by the cutting step and the motion cutter.
int step_axis_dir(const CutMotion& m, const CutStepDelta& step);
// The step part of the parameters for one step (grid in q.grid); false when the step cannot reach the grid.
bool step_params(const GridView& grid, const CutMotion& m, const CutStepDelta& step, int axis_dir,
                 CutParams& q, int& y0, int& y1);
// Fills the current tool's part of a step context: its profile, holder, type and lengths.
void fill_tool_ctx(StepCtx& c);
// Fills the step context from q, the tool, the settings and the motion.
void fill_step_ctx(StepCtx& c, const CutMotion& m, const CutParams& q);
// Merges the tallies of one step (tallies[i] for bands 0 .. n - 1, null for a band without rows) in band
// order into g_cut_result and the process-wide flags; position is the step's control point.
void merge_tallies(const double position[3], const BandTally* const* tallies, int n);
// Adds band b's tally to acc, the tally of the bands before it, so that acc merges as those bands would.
void combine_tally(BandTally& acc, const BandTally& b);
// The same for a band tally that holds no contact, no changed-cells rectangle and the requirements req,
// given by its other values (the hit flags are combined by the caller).
void combine_plain_tally(BandTally& acc, std::int64_t visited, bool cut, int dir_class, int clearance,
                         const ReqLengths& req);
// Folds a side class into an accumulated one.
void fold_side_class(int& acc, int cls);
// Empties the results and, by run mode, the changed-cells rectangle (the start of every step).
void begin_step_results(RunMode run_mode, int step_index);

// The cutting surface of the current profile at r2: bottom, corner and side taper.
double cutting_surface(const StepCtx& c, double r2);
// The neck surface (r2 beyond the cutting radius, within the neck radius).
double neck_surface(const StepCtx& c, double r2);
// The holder surface (r2 beyond the neck, within the outer radius).
double holder_surface(const StepCtx& c, double r2);

}  // namespace cut_detail
