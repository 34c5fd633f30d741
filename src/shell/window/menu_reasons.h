#pragma once

#include <string>

// Why a menu item is greyed, in the interface language, from the same facts the menus grey it by (the run,
// the workpiece, the display and data levels, the basic model, the plug-ins); empty when nothing holds it.
std::string menu_disabled_reason(int id);
