#pragma once

#include <string>

// The side panel's and status line's cells as buttons (a press in a cell), and what the mouse tools show in
// the panel: the recorded point and measured values, the NC line search hit, the gap to the basic model.

// A press in panel cell (a panel_cell_at id). The jog buttons are the mouse handling's own.
void panel_button_press(int cell);

// The measured data from the recorded points and the measure state, redrawn.
void panel_buttons_show_measure();

// The status line in mode (StatusMode) with the text of a search hit.
void panel_buttons_status(int mode, const std::string& text);

// Installs the two above and the press as the mouse handling's panel hooks.
void panel_buttons_install();
