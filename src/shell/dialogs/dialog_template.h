#pragma once

#include <string>
#include <string_view>
#include <vector>

// Dialog templates: the title, size and items of a dialog (resources/dialogs/<id>.json), each text in
// Japanese with its English text beside it.

// spin: a pair of up and down arrows beside a field; swatch: a clickable patch of one colour; tabs: a row of
// tabs whose labels are its choices.
enum class DialogItemKind {
  label,
  edit,
  check,
  radio,
  button,
  group,
  combo,
  list,
  progress,
  spin,
  swatch,
  tabs
};

struct DialogItemTemplate {
  int id = 0;  // 1 is OK, 2 is Cancel
  DialogItemKind kind = DialogItemKind::label;
  int x = 0, y = 0, width = 0, height = 0;  // pixels inside the dialog
  std::string text_ja, text_en;
  bool default_button = false;
  bool disabled = false;  // greyed when the dialog opens

  const std::string& text(bool english) const { return english && !text_en.empty() ? text_en : text_ja; }
};

struct DialogTemplate {
  int id = 0;
  std::string title_ja, title_en;
  int width = 0, height = 0;
  std::vector<DialogItemTemplate> items;

  const std::string& title(bool english) const { return english && !title_en.empty() ? title_en : title_ja; }
  // The item with that id; null when there is none.
  const DialogItemTemplate* item(int item_id) const;
};

// Parses a template; false (out unchanged) for anything but a well-formed one (ids unique and non-zero,
// known kinds).
bool dialog_template_parse(std::string_view json, DialogTemplate* out);

// The embedded template of a dialog id (read once); null when there is none.
const DialogTemplate* dialog_template(int template_id);

// The kind's name in the templates ("check"); the inverse of the parser's table.
const char* dialog_item_kind_name(DialogItemKind kind);
