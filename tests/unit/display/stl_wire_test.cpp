/*
 * Draws STL files onto a canvas that records its operations, so the wire drawing is judged from
 * the recorded list.
 */
#include "display/stl_wire.h"

#include <gtest/gtest.h>

#include "platform/qt/canvas.h"
#include "support/test_support.h"
#include "workpiece/grid_projection.h"

TEST(StlWire, EveryFacetIsAClosedRedOutline) {
  MORVEX_SKIP_WITHOUT_SHARED_DATA();
  RecordingCanvas canvas(640, 480);
  const auto path = (test_support::shared_data_dir() / "stl" / "cube_ascii.stl").string();
  const int drawn = stl_draw_wire(canvas, path);
  // A cube's six faces of two triangles each make 12 facets, with one polyline per facet.
  ASSERT_EQ(drawn, 12);
  ASSERT_EQ(canvas.ops.size(), 12u);
  for (const auto& op : canvas.ops) {
    EXPECT_EQ(op.kind, CanvasOp::kPolyline);
    // Three corners plus the first one repeated close the outline.
    ASSERT_EQ(op.points.size(), 4u);
    EXPECT_EQ(op.points.front(), op.points.back());
    EXPECT_EQ(op.pen.color, 0xffff0000u);
  }
  RecordingCanvas none(640, 480);
  EXPECT_EQ(stl_draw_wire(none, (test_support::shared_data_dir() / "stl" / "empty.stl").string()), 0);
  EXPECT_TRUE(none.ops.empty());
}
