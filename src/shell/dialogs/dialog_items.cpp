/*
 * Holds what dialogs share whatever draws them: the default OK and Cancel handling, the filling of
 * items from the template and the choice of the runner that shows the dialog.
 */
#include "shell/dialogs/dialog_items.h"

#include "common/language.h"
#include "common/log.h"
#include "shell/batch/cmdline.h"

DialogRunner g_dialog_runner = nullptr;
DialogRunner g_dialog_view_runner = nullptr;

// An override that still wants OK and Cancel to work has to call this for them.
void DialogLogic::item_event(DialogItems& items, int item, DialogEvent event) {
  if (event != DialogEvent::clicked) return;
  if (item == kDialogOk) {
    if (apply(items)) items.end(1);
  } else if (item == kDialogCancel) {
    items.end(0);
  }
}

void dialog_apply_texts(DialogItems& items, const DialogTemplate& t, bool english) {
  items.set_title(t.title(english));
  // The kinds skipped here hold values, choices or colours rather than a caption.
  for (const DialogItemTemplate& i : t.items)
    if (i.kind != DialogItemKind::edit && i.kind != DialogItemKind::combo && i.kind != DialogItemKind::list &&
        i.kind != DialogItemKind::progress && i.kind != DialogItemKind::spin &&
        i.kind != DialogItemKind::swatch && i.kind != DialogItemKind::tabs)
      items.set_text(i.id, i.text(english));
}

void dialog_start(DialogItems& items, const DialogTemplate& t, DialogLogic& logic, bool english) {
  dialog_apply_texts(items, t, english);
  // This comes before init, so the logic can still change a template's greyed state.
  for (const DialogItemTemplate& i : t.items) items.set_enabled(i.id, !i.disabled);
  logic.init(items);
}

int dialog_run(DialogLogic& logic) {
  const DialogTemplate* t = dialog_template(logic.template_id());
  if (!t) return 0;
  // The replacement runner is asked before the no-display test, so it answers in those runs too.
  if (g_dialog_runner) return g_dialog_runner(*t, logic);
  if (g_no_display) {
    log_write("dialog \"" + t->title(g_english != 0) + "\" not shown (no display)\n");
    return 0;
  }
  return g_dialog_view_runner ? g_dialog_view_runner(*t, logic) : 0;
}
