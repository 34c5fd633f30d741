/*
 * Decides whether the GET and PUT panes are offered and carries out a press on them. The drawing
 * state and the press share one test of the plug-in slot, so a pane is checked again when it is
 * pressed. A GET with something to store writes the offsets to the controller file and then
 * redraws the panel.
 */
#include "shell/window/panel_exchange.h"

#include "common/offset_writeback.h"
#include "display/panels.h"
#include "shell/plugins/plugin_commands.h"
#include "shell/plugins/plugin_host.h"
#include "shell/run/run_controller.h"
#include "shell/window/panel_refresh.h"
#include "shell/window/ui_notify.h"

namespace {

bool offered(SyncEntry entry) {
  const PluginSlot& s = g_plugins.sync;
  return s.handle && g_plugins.sync_enabled && s.entry<void*>(entry) != nullptr;
}

}  // namespace

void panel_exchange_offers() {
  g_panel_state.offset_get = offered(kSyncGet) ? 1 : 0;
  g_panel_state.offset_put = offered(kSyncPut) ? 1 : 0;
}

bool panel_exchange_press(bool get) {
  if (run_active() || !offered(get ? kSyncGet : kSyncPut)) return false;
  const int result = plugin_sync_exchange(get);
  // PUT, and a GET that returned 0 or -1, end here without touching the controller file.
  if (!get || result == 0 || result == -1) return true;
  // Every memory kind is written even after one failed; the first failure is reported.
  int written = ctl_write_tool_offsets(0);
  const int h = ctl_write_tool_offsets(1);
  if (written == kWriteBackOk) written = h;
  const int w = ctl_write_work_offsets();
  if (written == kWriteBackOk) written = w;
  if (written != kWriteBackOk) {
    ui_message(written == kWriteBackNoFile
                   ? ui_text("The controller file could not be read; it was not changed.",
                             "コントローラー定義ファイルが読めません。変更していません。")
                   : ui_text("Write protect: the controller file was not changed.",
                             "書き込み禁止: コントローラー定義ファイルは変更していません。"),
               "GET");
  }
  // The redraw follows a failed write too.
  panel_refresh(kPanelAll);
  return true;
}
