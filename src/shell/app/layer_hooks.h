#pragma once

// Installs the hooks of the lower layers that need no window: the display's view hooks, the interpreter's
// extensions and progress, and the workpiece's live control point and work origin. Part of shell_wire.
void shell_install_layer_hooks();
