#pragma once

// The GET and PUT panes: the offset exchange with the offset-exchange plug-in. The panes are offered only
// while such a plug-in is loaded, has the entry point and has not switched them off at the machine file read.

// Sets g_panel_state.offset_get and offset_put from the loaded plug-in.
void panel_exchange_offers();

// A press on GET (get) or PUT. GET takes the plug-in's tool offsets and work coordinates and, when the
// plug-in asks for it, rewrites the controller file's D, H and work-offset memories; PUT hands them over.
// Nothing happens while a run is active or paused (the offsets are in use) or when the pane is not offered.
// True when the plug-in was called.
bool panel_exchange_press(bool get);
