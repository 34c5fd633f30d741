#pragma once

#include <string>

#include "common/tool_tables.h"
#include "morvex_plugin.h"
#include "nc/path_element.h"
#include "shell/plugins/plugin_host.h"

// What passes between the interpreter and the path-reader and NC-comment plug-ins: the reader's start (its
// first tool and start point), its path elements, and the tools, lengths and holders that the comment plug-in
// reads out of NC comments or the NC file and that become the tool of pocket 0.

// The tool field list as plug-ins fill it (include/morvex_plugin.h), with room beyond every promised size.
struct PluginToolFields {
  int32_t type = 0;
  float d = 0, radius[4] = {}, e = 0, f = 0, bottom[4] = {}, side[4] = {}, extra[4] = {}, h = 0;
  PluginTextBuffer name;
  float shift = 0;
  int32_t pen = -1;
};
struct PluginLengthFields {
  int32_t type = 0;
  float l0 = 0, l1 = 0, l2 = 0, more[8] = {};
};
struct PluginArborFields {
  int32_t defined = 0, kind = 0, count = 0;
  float diameter[16] = {}, length[16] = {};
  int32_t taper[16] = {};
};

// Calls a plug-in's tool, length or holder entry (reader or simulator: the same argument lists) on the
// fields.
void plugin_call_tool(MvReadToolFn fn, PluginToolFields& f);
void plugin_call_length(MvReadToolLenFn fn, PluginLengthFields& f);
void plugin_call_arbor(MvReadArborFn fn, PluginArborFields& f);

// The fields of a record as a plug-in reads them.
PluginToolFields plugin_tool_fields(const ToolRecord& t, float shift, int pen);
PluginLengthFields plugin_length_fields(const ToolLengthRecord& l);
PluginArborFields plugin_arbor_fields(const ArborRecord& a);

// The record a plug-in's fields describe; false (record untouched) when the values are out of range or the
// tool cannot be cut with.
bool plugin_tool_from_fields(const PluginToolFields& f, ToolRecord* out);
bool plugin_length_from_fields(const PluginLengthFields& f, ToolLengthRecord* out);
bool plugin_arbor_from_fields(const PluginArborFields& f, ArborRecord* out);

// Start of a run or check with a path reader: MVREADOPEN, the first tool (pocket 0), the start point.
void plugin_read_start(const std::string& nc_path);

// The next path element into *element; false at the path's end.
bool plugin_read_path(PathReaderElement* element);

// The next element into scratch outputs (elements passed over when a run resumes at a block); *more 0 at
// the end.
void plugin_read_path_skip(int* more);

// The NC line search with the selected program's reader: the program is opened again and read until an
// element carries line |line| or |line| elements were read, then closed; that last element into *hit. False
// when nothing was read, or while a run holds the reader's program open (its place would be lost).
bool plugin_read_find(const std::string& nc_path, int line, PathReaderElement* hit);

// MVREADCLOSE of the reader of the selected program.
void plugin_read_close();

// Every comment of the built-in reader while the comment plug-in is enabled (the text inside the brackets).
void plugin_nccom_comment(const std::string& comment);

// The file entries of the comment plug-in on the selected program.
void plugin_nccom_file(const std::string& nc_path);

// A program was selected: its path reader (by the extension lists; the built-in reader when none matches)
// and, when enabled, the comment plug-in's file entries.
void plugin_program_selected(const std::string& nc_path);

// Installs the interpreter's plug-in hooks (comments, opening and closing a reader's program) and the
// program selection's reader choice.
void plugin_nc_install();

// The per-run results of the comment entries (cleared by the interpreter reset); for tests.
void plugin_nc_reset();
