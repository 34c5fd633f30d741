#pragma once

class QWidget;

// The number of the program's other top-level windows on the screen besides own, for the version dialog.
// The window system does not tell a program about the windows of others, so only the program's own count.
int env_count_top_windows(const QWidget* own);
