#pragma once

#include <vector>

// Rational B-spline tool paths (G06.2 / G132 blocks): the curve, its basis functions and lengths.

// Limits of a block; a block beyond them is not a curve (see nurbs_valid).
constexpr int kNurbsMaxPoints = 1000;
constexpr int kNurbsMaxKnots = 1010;
constexpr int kNurbsMaxOrder = 17;

struct NurbsCurve {
  std::vector<double> knots;    // n + order values, non-decreasing
  std::vector<double> x, y, z;  // control points, work coordinates in internal axis order
  std::vector<double> w;        // weights (1 when not given)
  int order = 4;                // degree + 1
  int count() const { return static_cast<int>(x.size()); }
  int knot_count() const { return static_cast<int>(knots.size()); }
  void clear();
};

// The order non-zero basis functions of the span at parameter t (Cox-de Boor, a term with a zero knot
// difference being 0), for the control points span - order + 1 .. span. out must hold order values.
void nurbs_basis(int order, const std::vector<double>& knots, int span, double t, double out[]);

// The curve point at t in span; false (and out unchanged) when the weight sum there is 0.
bool nurbs_point(const NurbsCurve& c, int span, double t, double out[3]);

// Length of the span [knot[span], knot[span+1]]: ten chords between eleven curve points.
double nurbs_span_length(const NurbsCurve& c, int span);

// Sum of the lengths of the non-empty spans order-1 .. knot count - order - 1.
double nurbs_curve_length(const NurbsCurve& c);

// True when the block forms a curve: within the limits, at least order points, n + order knots that never
// decrease, positive-sum weights. A block that does not is run as a straight move to its last point.
bool nurbs_valid(const NurbsCurve& c);

// Segments of one span drawn or stepped at move_pitch: trunc(length / pitch) + 1, capped.
int nurbs_span_segments(double span_length, double move_pitch);
