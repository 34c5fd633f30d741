/*
 * Connects compensation, rapid splitting and NURBS reading to the interpreter through g_nc_hooks.
 */
#include "nc/nc_extensions.h"

#include "nc/cutter_comp.h"
#include "nc/nc_hooks.h"
#include "nc/nurbs_block.h"
#include "nc/rapid_split.h"

void nc_install_extensions() {
  NcHooks& h = g_nc_hooks;
  h.compensation_next_motion = comp_next_motion;
  h.g00_split_path = nc_rapid_split;
  h.read_nurbs_block = nc_read_nurbs_block;
  // Runs last in nc_reset_state, when g_nc_state already holds its fresh values.
  h.reset = [] {
    comp_reset();
    g_nurbs_curve.clear();
  };
}
