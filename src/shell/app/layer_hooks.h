#pragma once

// Installs the hooks of the lower layers that need no window: the display's view hooks, the interpreter's
// extensions and progress, the workpiece's live control point and work origin, and the contact record's
// reset at a tool-file read. Part of shell_wire.
void shell_install_layer_hooks();
