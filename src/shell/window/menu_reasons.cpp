/*
 * Tests the possible causes one after another and returns the first that applies, so the order of
 * the tests decides what the user reads when several hold. Nothing is changed here; the facts come
 * from the settings, the workpiece grid and the work file.
 */
#include "shell/window/menu_reasons.h"

#include "common/language.h"
#include "common/settings.h"
#include "shell/actions/work_file_commands.h"
#include "shell/commands/command_dispatch.h"
#include "shell/run/run_controller.h"
#include "shell/window/menus.h"
#include "workpiece/work_grid.h"

namespace {

std::string text(const char* english, const char* japanese) {
  return g_english ? english : japanese;
}

}  // namespace

std::string menu_disabled_reason(int id) {
  const Settings& s = g_settings;
  const bool work = g_work_grid.work_state != 0;
  // The run comes first because its lock overrides an item's own state, as in apply_enabled.
  if (run_active() && command_locked_during_run(id)) return text("a run is active", "加工中です");
  if (id >= kCmdDataLevelAll && id <= kCmdDataLevelNeither && work)
    return text("the data level is fixed while a workpiece exists", "被切削材があるため変更できません");
  if ((id == kCmdColourByPen || id == kCmdColourByDirection) && s.mesh_mode)
    return text("the mesh display is on", "メッシュ表示中です");
  // The slots are not examined, so the answer has meaning only for an item that is already grey.
  if (id >= kCmdModifierFirst && id <= kCmdModifierLast)
    return text("no plug-in in this slot", "プラグインがありません");
  if (id >= kCmdSimulatorFirst && id <= kCmdSimulatorLast)
    return text("no plug-in in this slot", "プラグインがありません");
  if (menu_needs_workpiece(id) && !work) return text("no workpiece", "被切削材がありません");
  if (id == kCmdPenColourRemove && s.color_mode != 0)
    return text("the colours follow the cut direction", "切削方向別の色分けです");
  if (id == kCmdRemovedVolume && !(s.data_level == 1 || s.data_level == 2))
    return text("no undo buffers are kept (data level)", "バックアップを保持していません");
  // Either path is enough, the same test as in menu_enable_work_items.
  if (id == kCmdDifferencePainting && g_work_file.basic_model_path.empty() && s.basic_model_path.empty())
    return text("no basic model is named", "基準形状が指定されていません");
  return {};
}
