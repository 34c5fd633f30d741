#include "shell/window/menu_views.h"

#include <memory>

#include "common/language.h"
#include "shell/dialogs/dialog_qt.h"
#include "shell/dialogs/dialog_template.h"
#include "shell/dialogs/models/offset_dialogs.h"

#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>

#include "common/progress.h"
#include "common/settings.h"
#include "shell/actions/menu_command_hooks.h"
#include "shell/dialogs/models/version_dialog.h"
#include "display/view_pick.h"
#include "shell/actions/stroke_nc.h"
#include "shell/commands/command_ids.h"
#include "shell/window/command_palette.h"
#include "shell/window/main_window.h"
#include "shell/window/menus.h"
#include "shell/window/tool_window.h"
#include "shell/window/top_windows.h"
#include "shell/window/view_input.h"
#include "shell/window/view_keys.h"
#include "shell/window/view_print.h"

void menu_views_install(MainWindow* window) {
  MenuCommandHooks& h = g_menu_command_hooks;
  h.invalidate_window = [window] {
    if (!window->no_display()) window->repaint_view();
  };
  h.close_progress = [] {
    if (g_progress_sink.close_dialog) g_progress_sink.close_dialog();
  };
  h.toggle_palette = command_palette_toggle;
  g_menu_sources.palette_shown = command_palette_shown;
  // [Save] VIEW_P: the palette comes up with the window, placed once the window has its place.
  if (g_settings.view_palette && !window->no_display())
    QMetaObject::invokeMethod(
        window,
        [] {
          if (command_palette_shown()) return;
          command_palette_toggle();
          menu_update_checks();
        },
        Qt::QueuedConnection);
  h.print_view = view_print_command;
  h.save_image = view_save_image_command;
  g_version_window_count = [] { return env_count_top_windows(g_main_window); };
  // The key handler, the tool window, the mouse mode and the stroke NC writer of the view's input.
  h.send_key = [](int key, bool no_pick) {
    if (no_pick) g_pick.no_pick_once = 1;
    view_key_from_palette(static_cast<char>(key));
  };
  h.toggle_tool_dialog = [] { tool_window_show(!tool_window_shown()); };
  h.refresh_tool_dialog = tool_window_refresh;
  g_menu_sources.tool_dialog_shown = tool_window_shown;
  h.mouse_mode_rotate = [] { view_input_popup_command(kCmdMouseRotate, false); };
  h.write_strokes_nc = [](const std::string& path) -> std::string {
    const StrokeNcResult r = out_write_stroke_nc(path.c_str());
    if (r == StrokeNcResult::no_points)
      return g_english ? "No stroke points are recorded." : "ストロークの点が記録されていません。";
    return stroke_nc_message(r);
  };
}

namespace {

// The dialog is a child of the main window, which deletes it when it goes first.
struct Note {
  std::unique_ptr<ControlBasisNote> logic;
  QPointer<QtDialog> dialog;
};
Note g_note;

// A left or right button pressed or released over the note (its labels pass the click on) ends it.
class NoteClickEnds : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease) return false;
    const Qt::MouseButton b = static_cast<QMouseEvent*>(event)->button();
    if (b != Qt::LeftButton && b != Qt::RightButton) return false;
    static_cast<QtDialog*>(watched)->end(0);
    return true;
  }
};

}  // namespace

void control_basis_note_show(const double origin[3], int x, int y, std::function<void()> ended) {
  control_basis_note_close();
  const DialogTemplate* t = dialog_template(kControlBasisTemplate);
  if (!t || !g_main_window || g_main_window->no_display()) return;
  g_note.logic = std::make_unique<ControlBasisNote>(origin);
  g_note.dialog = new QtDialog(*t, *g_note.logic, g_main_window);
  g_note.dialog->installEventFilter(new NoteClickEnds(g_note.dialog));
  if (ended) QObject::connect(g_note.dialog, &QDialog::finished, g_note.dialog, [ended](int) { ended(); });
  g_note.dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
  g_note.dialog->setModal(false);
  // Shown under the held button without taking the activation from the main window.
  g_note.dialog->setAttribute(Qt::WA_ShowWithoutActivating);
  g_note.dialog->start(g_english != 0);
  g_note.dialog->move(x, y);
  g_note.dialog->show();
}

void control_basis_note_close() {
  delete g_note.dialog.data();
  g_note.logic.reset();
}
