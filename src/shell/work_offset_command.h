#pragma once

// The workpiece offset command (32788). A code above 0 (the batch driver's offset kind: 1, 2, 3 normal,
// 11, 12 along Z, 21, 22, 23 horizontal) sets the offset parameters without a dialog; the offset value is
// the settings' "OFFSET VALUE". Returns 1 when the workpiece was changed, 0 otherwise (no workpiece, an
// offset of 0, a horizontal offset of a uniform block, no dialog for code 0, Escape or no memory).
int work_cmd_offset(int code);
