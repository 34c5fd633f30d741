#pragma once

// Start-up of the display: its settings and the hooks the workpiece layer calls back through.

// Copies the display's settings from g_settings: start angles (the view starts at them), zoom step,
// perspective, light (a zero or broken vector gives (0, 0, 1)), target box, precision, dots, mesh,
// discoloration band, colour modes; then makes every drawing object from the current colours.
void display_apply_settings();

// Installs the workpiece hooks: the rotation centre on a newly set-up workpiece, the display step after an
// undo swap that changed the grid size.
void display_install_hooks();
