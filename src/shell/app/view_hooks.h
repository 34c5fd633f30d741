#pragma once

// Installs what the core of the shell asks of its Qt views: the Qt dialogs, file dialogs and desktop
// services, the options command family and the menus' check marks after each command. Called first at
// start-up (before any command is registered) and by the GUI tests.
void shell_install_view_hooks();
