#pragma once

// The rapid-move split of the motion generator: the legs of the machine's "G00MODE" for the rapid block at
// hand, written to g_nc_state.rapid_points. No split with "LINE", with "G00PATH" "LINE" in path-only runs,
// while a G68 rotation is defined, active or being cancelled, in the check run and while radius
// compensation is on with a radius. Returns the number of points (0: the move stays straight).
int nc_rapid_split();

// Most points one ASYNC2 rapid is split into; a finer split takes a longer step instead.
inline constexpr int kRapidMaxSteps = 100000;
