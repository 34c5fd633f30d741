/*
 * Reads dialog templates from JSON embedded as Qt resources and keeps them for the life of the
 * program. A lookup by id goes to the cache first, then to the resource and the parser. The parser
 * accepts a template as a whole or not at all, so users of a template can rely on a positive size
 * and unique, non-zero item ids.
 */
#include "shell/dialogs/dialog_template.h"

#include <map>
#include <memory>
#include <set>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

struct KindName {
  DialogItemKind kind;
  const char* name;
};
// Used in both directions, by the parser and by dialog_item_kind_name; a new kind needs its entry
// here or templates using it are rejected.
constexpr KindName kKinds[] = {{DialogItemKind::label, "label"},       {DialogItemKind::edit, "edit"},
                               {DialogItemKind::check, "check"},       {DialogItemKind::radio, "radio"},
                               {DialogItemKind::button, "button"},     {DialogItemKind::group, "group"},
                               {DialogItemKind::combo, "combo"},       {DialogItemKind::list, "list"},
                               {DialogItemKind::progress, "progress"}, {DialogItemKind::spin, "spin"},
                               {DialogItemKind::swatch, "swatch"},     {DialogItemKind::tabs, "tabs"}};

// A missing key or a value that is not a string gives an empty string, not an error.
std::string str(const QJsonObject& o, const char* key) {
  return o.value(key).toString().toStdString();
}

}  // namespace

const DialogItemTemplate* DialogTemplate::item(int item_id) const {
  for (const DialogItemTemplate& i : items)
    if (i.id == item_id) return &i;
  return nullptr;
}

const char* dialog_item_kind_name(DialogItemKind kind) {
  for (const KindName& k : kKinds)
    if (k.kind == kind) return k.name;
  return "";
}

bool dialog_template_parse(std::string_view json, DialogTemplate* out) {
  QJsonParseError error;
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
  const QJsonObject root = doc.object();
  // Filled locally and moved to out only at the end, so a failure halfway leaves the caller's
  // template untouched.
  DialogTemplate t;
  t.id = root.value("id").toInt();
  t.title_ja = str(root, "title");
  t.title_en = str(root, "title_en");
  t.width = root.value("width").toInt();
  t.height = root.value("height").toInt();
  // toInt gives 0 for a missing or non-numeric value, so these tests also catch absent keys.
  if (t.id <= 0 || t.width <= 0 || t.height <= 0 || !root.value("items").isArray()) return false;
  std::set<int> ids;
  for (const QJsonValue& v : root.value("items").toArray()) {
    if (!v.isObject()) return false;
    const QJsonObject o = v.toObject();
    DialogItemTemplate item;
    item.id = o.value("id").toInt();
    const std::string kind = str(o, "kind");
    bool known = false;
    for (const KindName& k : kKinds) {
      if (kind == k.name) {
        item.kind = k.kind;
        known = true;
      }
    }
    // insert reports false in second when the id is already there, so a second item with id 5
    // rejects the whole template.
    if (!known || item.id == 0 || !ids.insert(item.id).second) return false;
    // Position and size are not checked; an absent value becomes 0.
    item.x = o.value("x").toInt();
    item.y = o.value("y").toInt();
    item.width = o.value("w").toInt();
    item.height = o.value("h").toInt();
    item.text_ja = str(o, "text");
    item.text_en = str(o, "text_en");
    item.default_button = o.value("default").toBool();
    item.disabled = o.value("disabled").toBool();
    t.items.push_back(std::move(item));
  }
  *out = std::move(t);
  return true;
}

const DialogTemplate* dialog_template(int template_id) {
  // The templates sit behind unique_ptr and entries are not removed, so returned pointers stay
  // valid while the cache grows.
  static std::map<int, std::unique_ptr<DialogTemplate>> cache;
  auto it = cache.find(template_id);
  if (it != cache.end()) return it->second.get();
  std::unique_ptr<DialogTemplate> t;
  QFile file(QString(":/dialogs/%1.json").arg(template_id));
  if (file.open(QIODevice::ReadOnly)) {
    auto parsed = std::make_unique<DialogTemplate>();
    const QByteArray bytes = file.readAll();
    if (dialog_template_parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                              parsed.get()))
      t = std::move(parsed);
  }
  // Taken before the move, which leaves t null. A missing or malformed template is stored as null
  // too, so it is not read again.
  const DialogTemplate* result = t.get();
  cache[template_id] = std::move(t);
  return result;
}
