#pragma once

#include <string>
#include <string_view>
#include <vector>

// Profile (INI) files with the classic private-profile semantics.
//
// A file is a sequence of lines ("\n" or "\r\n"; a UTF-8 byte-order mark at the start is skipped). A line
// "[name]" starts a section; a line "key=value" inside a section is an entry. Section names and keys are
// compared ignoring ASCII case; blanks and tabs around names, keys and values are trimmed; one pair of
// enclosing quotes ('"' or '\'') is removed from a value. When a section or a key occurs twice, the first one
// wins. Lines of any other form (comments, blank lines) are kept by the writer and ignored by the readers.

// A profile file read once for many look-ups.
class ProfileFile {
 public:
  // Reads the file; false (an empty profile) when it cannot be read.
  bool load(const std::string& path);
  // Takes the file's bytes as given.
  void load_text(std::string_view bytes);

  // The value of the key (UTF-8), cut to buffer_size - 1 bytes (at a character boundary); def (also cut) when
  // the section or key is missing.
  std::string get_string(std::string_view section, std::string_view key, std::string_view def,
                         int buffer_size = 256) const;
  // The value of the key as a signed decimal integer (digits after an optional sign, anything after them
  // ignored, 0 when none); def when the section or key is missing.
  int get_int(std::string_view section, std::string_view key, int def) const;
  // True when the section holds the key.
  bool has_key(std::string_view section, std::string_view key) const;

 private:
  struct Entry {
    std::string key;
    std::string value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };
  const std::string* find(std::string_view section, std::string_view key) const;
  std::vector<Section> sections_;
};

// One look-up in the file at path (see ProfileFile::get_string); a missing file gives def.
std::string profile_get_string(std::string_view section, std::string_view key, std::string_view def,
                               const std::string& path, int buffer_size = 256);

// One integer look-up in the file at path (see ProfileFile::get_int).
int profile_get_int(std::string_view section, std::string_view key, int def, const std::string& path);

// Sets key = value in section of the file at path. The first matching key's line gets the new value after its
// "=" (the key as written, the blanks around "=" and the line end stay); a missing key is added after the
// last entry of its section, a missing section at the end of the file; every other byte of the file stays as
// it was. A value is cut at its first line break. The file is replaced atomically (a temporary file in the
// same folder, then a rename; a symbolic link is followed and its target replaced). Returns false, with the
// file untouched, when the section or key cannot be written as one line ("]", "=" or a line break in them,
// an empty key) or the file cannot be written.
bool profile_write_string(std::string_view section, std::string_view key, std::string_view value,
                          const std::string& path);

// The whole file into text; false when it cannot be read (text is then empty).
bool profile_read_text(const std::string& path, std::string& text);

// Replaces the file at path by bytes as profile_write_string does (temporary file in the same folder, then a
// rename; a symbolic link's target is replaced; the old file's permissions are kept).
bool profile_replace_file(const std::string& path, std::string_view bytes);

// The text of a profile file with key = value set as profile_write_string does it; false when the section
// or key is not writable.
bool profile_set_in_text(std::string& text, std::string_view section, std::string_view key,
                         std::string_view value);
