#pragma once

// Installs the interpreter's extensions into g_nc_state.hooks: cutter radius compensation, the rapid-move
// split and the NURBS block reader, and clears their state at every interpreter reset. Called once at
// start-up (and by tests after they replace g_nc_state).
void nc_install_extensions();
