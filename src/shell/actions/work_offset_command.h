#pragma once

#include <functional>

#include "workpiece/work_offset.h"

// The workpiece offset command (32788). A code above 0 (the batch driver's offset kind: 1, 2, 3 normal,
// 11, 12 along Z, 21, 22, 23 horizontal) sets the offset parameters without a dialog; the offset value is
// the settings' "OFFSET VALUE". Code 0 asks with the offset dialog. Returns 1 when the workpiece was changed
// (also partly, after Escape), 0 otherwise (no workpiece, cancelled, an offset of 0, a horizontal offset of a
// uniform block).
int work_cmd_offset(int code);

// The offset dialog (params, value in mm, undo buffers kept) -> OK; offset_dialog_run unless replaced.
extern std::function<bool(OffsetParams* params, double* value_mm, bool undo_available)> g_offset_dialog;
