/*
 * Walks the menu and the message file in step, one caption per item, so an item added or moved in
 * the menu needs the same change in the file. The label reads follow the captions, and the file is
 * closed last.
 */
#include "shell/window/menu_language.h"

#include <string>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "common/language.h"
#include "shell/window/menus.h"

namespace {

// Gives the action the next caption; the shortcut shown beside it stays. Nothing when the file has ended.
void rename(QAction* action) {
  std::string caption;
  if (!lang_read_caption(&caption)) return;
  QString text = QString::fromStdString(caption);
  // setText replaces caption and shortcut together, so the shortcut is taken from the property
  // that add_item in menus.cpp stored.
  const QString shortcut = action->property("shortcut_text").toString();
  if (!shortcut.isEmpty()) text += '\t' + shortcut;
  action->setText(text);
}

}  // namespace

void lang_apply_to_menu_bar(QMenuBar* bar) {
  if (!g_english) return;
  if (bar) {
    for (QAction* top : bar->actions()) {
      rename(top);
      QMenu* drop = top->menu();
      if (!drop) continue;
      for (QAction* item : drop->actions()) {
        // Reading a caption for a separator would shift every later one.
        if (item->isSeparator()) continue;
        rename(item);
        if (QMenu* sub = item->menu()) {
          for (QAction* sub_item : sub->actions())
            if (!sub_item->isSeparator()) rename(sub_item);
        }
      }
    }
  }
  lang_read_view_labels();
  lang_apply_tool_param_labels();
  lang_close_message_file();
}

void lang_apply_to_menus() {
  lang_apply_to_menu_bar(menu_bar());
}
