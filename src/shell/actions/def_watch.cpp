/*
 * Notices when a definition file has changed on disk, tells the user and reads it again through
 * the matching def_read function. Requests from the window are merged into one queued call;
 * def_watch_run_queued postpones it while the program is busy and otherwise runs def_watch_check.
 * That compares the stamp of a file on disk with the one kept in g_def_file_stamps and waits for a
 * fresh change to settle. Progress between checks is held in g_watch, while the window, timer and
 * sound are reached through callbacks in g_def_watch_host. For runs without display,
 * def_watch_log_missing reports files missing at start-up.
 */
#include "shell/actions/def_watch.h"

#include <array>
#include <chrono>

#include <unistd.h>

#include "common/controller_def.h"
#include "common/def_stamp.h"
#include "common/language.h"
#include "common/log.h"
#include "common/machine_def.h"
#include "common/message_pump.h"
#include "common/paths.h"
#include "common/settings.h"
#include "common/tool_profile.h"
#include "common/tool_tables.h"
#include "shell/batch/cmdline.h"
#include "shell/run/run_controller.h"
#include "shell/window/ui_notify.h"
#include "workpiece/work_grid.h"

DefWatchHost g_def_watch_host;

namespace {

constexpr const char* kCaption = "MORVEX2000";
constexpr int kRetryMs = 300;                    // a blocked or unsettled check looks again after this
constexpr std::int64_t kSettledNs = 1000000000;  // a file not written for this long has settled

enum class Watched { tool, holder, controller, machine };

struct WatchedFile {
  Watched kind;
  const char* changed_en;
  const char* changed_ja;
  const char* missing_en;
  const char* missing_ja;
  bool reports_missing;  // a file missing at start-up is reported (the holder file is not)
};

// The position in this table is also the index into WatchState::files, so both arrays must have
// the same length.
constexpr std::array<WatchedFile, 4> kFiles = {{
    {Watched::tool, "Because the TTL-file has been update, it reads.",
     "工具設定ファイルが更新されているので読み込みます。", "The TTL-file is not found.",
     "工具設定ファイルが見つかりません。", true},
    {Watched::holder, "Because the ATL-file has been update, it reads.",
     "アーバー定義ファイルが更新されているので読み込みます。", "The ATL-file is not found.",
     "アーバー定義ファイルが見つかりません。", false},
    {Watched::controller, "Because the CTL-file has been update, it reads.",
     "コントローラー定義ファイルが更新されているので読み込みます。", "The CTL-file is not found.",
     "コントローラー定義ファイルが見つかりません。", true},
    {Watched::machine, "Because the MTL-file has been update, it reads.",
     "機械定義ファイルが更新されているので読み込みます。", "The MTL-file is not found.",
     "機械定義ファイルが見つかりません。", true},
}};

// What the watch remembers of a file between checks.
struct FileWatch {
  bool vanished = false;   // it was read, then disappeared (reported once)
  bool candidate = false;  // a change was seen whose time and size may still move
  DefFileStamp seen;       // that change
};

// queued is set from the request until def_watch_run_queued starts. checking keeps a check from
// being entered again through the host callbacks it calls, such as a message box.
struct WatchState {
  bool queued = false;
  bool checking = false;
  std::array<FileWatch, 4> files;
};
WatchState g_watch;

DefFileStamp& stamp_of(Watched w) {
  DefFileStamps& s = g_def_file_stamps;
  switch (w) {
    case Watched::tool:
      return s.ttl;
    case Watched::holder:
      return s.atl;
    case Watched::controller:
      return s.ctl;
    default:
      return s.mtl;
  }
}

std::string path_of(Watched w) {
  switch (w) {
    case Watched::tool:
      return g_settings.ttl_path;
    case Watched::holder:
      return g_tool_tables.default_atl_path;
    case Watched::controller:
      return g_settings.ctl_path;
    default:
      return g_settings.mtl_path;
  }
}

// Wall clock time, because it is compared with the modification times of files; a steady clock has
// no common origin with them.
std::int64_t now_ns() {
  if (g_def_watch_host.now_ns) return g_def_watch_host.now_ns();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void message(const std::string& text) {
  if (g_def_watch_host.message)
    g_def_watch_host.message(text, kCaption);
  else
    ui_message(text, kCaption);
}

void sound(const char* name) {
  if (g_settings.sound && g_def_watch_host.sound) g_def_watch_host.sound(name);
}

void call(const std::function<void()>& f) {
  if (f) f();
}

void move_drawn_tool() {
  if (g_work_grid.allocated && g_work_grid.work_state != 0 && g_settings.tool_display)
    call(g_def_watch_host.tool_moved);
}

void read_again(Watched w) {
  const DefWatchHost& h = g_def_watch_host;
  switch (w) {
    case Watched::tool:
    case Watched::holder:
      // The tool file reads its holder files.
      def_read_tool_file();
      call(h.title);
      sound("toolchg");
      call(h.tool_window);
      if (w == Watched::tool) move_drawn_tool();
      break;
    case Watched::controller:
      def_read_controller_file();
      sound("workset");
      call(h.repaint_all);
      break;
    case Watched::machine:
      def_read_machine_file();
      tool_select(g_current_tool.pocket, 1, g_work_grid.pitch);
      call(h.title);
      sound("workset");
      call(h.tool_window);
      move_drawn_tool();
      break;
  }
}

// The watch acts only in the folder the program started in.
bool in_start_folder() {
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return false;
  std::string cwd = buf;
  // The comparison is by text, so the folder gets a closing "/" to match the form of current_dir.
  if (cwd.empty() || cwd.back() != '/') cwd += '/';
  return cwd == g_app_paths.current_dir;
}

void queue(int ms) {
  // Without a host queue the flag must stay false. Nothing would clear it again, and later
  // requests would be ignored.
  if (!g_def_watch_host.queue) return;
  g_watch.queued = true;
  g_def_watch_host.queue(ms);
}

}  // namespace

void def_read_tool_file() {
  TtlReadOptions options;
  options.english = g_english != 0;
  options.initial_pocket = g_batch.initial_pocket;
  options.work_pitch = g_settings.work_pitch_mm;
  ttl_read_file(g_settings.ttl_path, options);
}

void def_read_controller_file() {
  ctl_read_file(g_settings.ctl_path);
}

void def_read_machine_file() {
  mtl_read_file(g_settings.mtl_path);
}

void def_watch_request() {
  if (g_watch.queued || g_watch.checking) return;
  queue(0);
}

void def_watch_run_queued() {
  // Cleared first, or def_watch_check would take a call to be pending and not queue its retry for
  // an unsettled file.
  g_watch.queued = false;
  const bool modal = g_def_watch_host.modal_active && g_def_watch_host.modal_active();
  if (run_active() || ui_long_loop_active() || modal) return queue(kRetryMs);
  def_watch_check();
}

void def_watch_check() {
  if (g_watch.checking || !in_start_folder()) return;
  g_watch.checking = true;
  if (g_def_watch_host.running) g_def_watch_host.running(true);
  bool unsettled = false;
  for (std::size_t i = 0; i < kFiles.size(); ++i) {
    const WatchedFile& f = kFiles[i];
    FileWatch& fw = g_watch.files[i];
    DefFileStamp& stamp = stamp_of(f.kind);
    const bool english = g_english != 0;
    if (stamp.status == -1 && f.reports_missing) {
      message(english ? f.missing_en : f.missing_ja);
      // Status 0 ends the watch of this file: it is neither reported again nor compared, as the
      // comparison below is for status 1.
      stamp.status = 0;
      continue;
    }
    if (stamp.status != 1) continue;
    const std::string path = path_of(f.kind);
    DefFileStamp now;
    if (!def_stamp_take(path, now)) {
      // Gone after it was read: said once; the tables read from it stay.
      if (!fw.vanished) message(english ? f.missing_en : f.missing_ja);
      fw.vanished = true;
      fw.candidate = false;
      continue;
    }
    // Any difference counts, not just a later time, so restoring an older copy is noticed. A file
    // that comes back after vanishing is read even if its time and size are the same.
    const bool changed = fw.vanished || now.mtime_ns != stamp.mtime_ns || now.size != stamp.size;
    if (!changed) {
      fw.candidate = false;
      continue;
    }
    // An editor may still be writing: the file is read once its time and size stand still.
    const bool same_as_seen = fw.candidate && now.mtime_ns == fw.seen.mtime_ns && now.size == fw.seen.size;
    // A file written 0.4 s ago is remembered and looked at again after 300 ms. If its time and
    // size are then unchanged it is read, although the full second has not passed. The same rule
    // lets a file through whose time lies in the future, where the difference stays negative.
    if (!same_as_seen && now_ns() - now.mtime_ns < kSettledNs) {
      fw.candidate = true;
      fw.seen = now;
      unsettled = true;
      continue;
    }
    fw.candidate = false;
    fw.vanished = false;
    message(english ? f.changed_en : f.changed_ja);
    read_again(f.kind);
  }
  if (g_def_watch_host.running) g_def_watch_host.running(false);
  g_watch.checking = false;
  // Requests made during the check were dropped, so the retry has to be queued here, after
  // checking is cleared.
  if (unsettled && !g_watch.queued) queue(kRetryMs);
}

void def_watch_log_missing(const std::string& log_folder) {
  bool any = false;
  // Looks first whether there is something to report, so that the log is not opened for nothing.
  for (const WatchedFile& f : kFiles) any = any || (f.reports_missing && stamp_of(f.kind).status == -1);
  if (!any) return;
  // A log that was already open is used and left open; one opened here is closed at the end. If
  // none can be opened, the text goes to ui_message instead.
  const bool opened_here = g_log_file == nullptr && log_open(log_folder);
  for (const WatchedFile& f : kFiles) {
    DefFileStamp& stamp = stamp_of(f.kind);
    if (!f.reports_missing || stamp.status != -1) continue;
    const std::string text = std::string(g_english ? f.missing_en : f.missing_ja);
    const std::string path = path_of(f.kind);
    if (g_log_file)
      log_write(path + " - " + text + "\n");
    else
      ui_message(text, path);
    // Marks the file as reported, so def_watch_check does not give the same message again.
    stamp.status = 0;
  }
  if (opened_here) log_close();
}

void def_watch_reset() {
  g_watch = WatchState{};
  g_def_watch_host = DefWatchHost{};
}
