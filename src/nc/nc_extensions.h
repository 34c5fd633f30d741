#pragma once

// Installs the interpreter's extensions into g_nc_hooks: cutter radius compensation, the rapid-move split
// and the NURBS block reader, and clears their state at every interpreter reset. Called once at start-up.
void nc_install_extensions();
