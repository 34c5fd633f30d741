#pragma once

// Frame offsets used to place the companion windows beside the main window's frame: from the operating
// system code c and the frame border width f (half the difference between window and client width).
//  c in [70,100), [170,200) or [270,300): a = 2, b = 7;
//  c in [60,70), [160,170) or [260,270): a = 3 - f and b = 3a when f > 4, else both 0;
//  otherwise a = 4 - f, b = 3a.
void ui_frame_metrics(int os_code, int border, int* a, int* b);
