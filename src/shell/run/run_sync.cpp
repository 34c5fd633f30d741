/*
 * Keeps a run in step with other processes, either peer instances of this program or one outside
 * program, through a shared memory block and marker files. In mode 1 each instance owns a state
 * byte, and at every block boundary it polls a barrier that the first slot taking part opens for
 * all. In mode 2 the run pauses at each boundary where it can stop, posts its line and control
 * point, and waits for the outside program to clear the state. A configured wait M code pauses the
 * run until its marker file is removed. The block is opened first, run_sync_setup then resets the
 * own marks for each run, and g_run_sync carries the reason of a pause from the boundary to the
 * ticks that end it.
 */
#include "shell/run/run_sync.h"

#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os_info.h"
#include "common/controller_def.h"
#include "common/language.h"
#include "common/log.h"
#include "common/settings.h"
#include "nc/motion_generator.h"
#include "nc/nc_state.h"
#include "platform/key_state.h"
#include "shell/batch/batch_status.h"
#include "shell/batch/cmdline.h"
#include "shell/run/run_controller.h"
#include "shell/window/ui_notify.h"

RunSync g_run_sync;

namespace {

// Integers lie little-endian in the block on every host. Swapping is its own inverse, so loads and
// stores share this function: on a big-endian host 0x01020304 becomes 0x04030201 and back.
std::uint32_t to_little(std::uint32_t v) {
  if constexpr (std::endian::native == std::endian::big)
    v = ((v & 0xffu) << 24) | ((v & 0xff00u) << 8) | ((v >> 8) & 0xff00u) | (v >> 24);
  return v;
}

// Swaps the bytes inside each half and exchanges the halves, which together reverse all eight
// bytes.
std::uint64_t to_little64(std::uint64_t v) {
  if constexpr (std::endian::native == std::endian::big)
    v = (std::uint64_t{to_little(static_cast<std::uint32_t>(v))} << 32) |
        to_little(static_cast<std::uint32_t>(v >> 32));
  return v;
}

// Offset counts bytes and is not checked against the block's size. The atomic accesses below need
// the address aligned for T, so a 4-byte field must start at a multiple of 4.
template <typename T>
T& at(void* base, std::size_t offset) {
  return *reinterpret_cast<T*>(static_cast<unsigned char*>(base) + offset);
}

}  // namespace

// The acquire pairs with the release in sync_byte_store: whoever sees a state also sees what its
// writer stored before it. The const_cast only serves atomic_ref, as nothing is written.
int sync_byte_load(const void* base, std::size_t offset) {
  return std::atomic_ref<std::uint8_t>(at<std::uint8_t>(const_cast<void*>(base), offset))
      .load(std::memory_order_acquire);
}

void sync_byte_store(void* base, std::size_t offset, int value) {
  std::atomic_ref<std::uint8_t>(at<std::uint8_t>(base, offset))
      .store(static_cast<std::uint8_t>(value), std::memory_order_release);
}

std::int32_t sync_i32_load(const void* base, std::size_t offset) {
  const std::uint32_t v = std::atomic_ref<std::uint32_t>(at<std::uint32_t>(const_cast<void*>(base), offset))
                              .load(std::memory_order_acquire);
  return static_cast<std::int32_t>(to_little(v));
}

void sync_i32_store(void* base, std::size_t offset, std::int32_t value) {
  std::atomic_ref<std::uint32_t>(at<std::uint32_t>(base, offset))
      .store(to_little(static_cast<std::uint32_t>(value)), std::memory_order_release);
}

void sync_f64_store(void* base, std::size_t offset, double value) {
  // The two halves of an 8-byte field at offset 8 + 8k are 4-byte aligned; the state written after them
  // publishes them.
  const std::uint64_t bits = to_little64(std::bit_cast<std::uint64_t>(value));
  std::memcpy(static_cast<unsigned char*>(base) + offset, &bits, sizeof bits);
}

// A plain copy, not an atomic read: load the state that publishes the value first, or the two
// halves may come from different writes.
double sync_f64_load(const void* base, std::size_t offset) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, static_cast<const unsigned char*>(base) + offset, sizeof bits);
  return std::bit_cast<double>(to_little64(bits));
}

int SyncView::state(int slot) const {
  return sync_byte_load(base, static_cast<std::size_t>(slot));
}

// The control byte follows the state bytes directly: with 4 slots the states are at offsets 0 to 3
// and the control at 4. All instances must therefore use the same total.
int SyncView::control() const {
  return sync_byte_load(base, static_cast<std::size_t>(total));
}

// A slot drops out by its own mark or because is_gone reports its process ended; an empty is_gone
// is not called.
bool SyncView::absent(int slot) const {
  return state(slot) == kSyncAbsent || (is_gone && is_gone(slot));
}

// This slot is the leader, the only one that opens the barrier. All instances find the same one
// without agreeing on it, as long as they see the same slots absent.
int sync_first_active_slot(const SyncView& v) {
  for (int k = 0; k < v.total; ++k)
    if (!v.absent(k)) return k;
  return 0;
}

namespace {

// A stopped slot also counts as waiting unless stopped_only is set. With no other slot taking part
// the answer is true, so a lone instance is never held up.
bool others_all(const SyncView& v, int own, bool stopped_only) {
  for (int k = 0; k < v.total; ++k) {
    if (k == own || v.absent(k)) continue;
    const int s = v.state(k);
    if (s != kSyncStopped && (stopped_only || s != kSyncWaiting)) return false;
  }
  return true;
}

// The leader lets everybody go: every slot that takes part becomes 1, its own 0.
void release_all(const SyncView& v, int own) {
  for (int k = 0; k < v.total; ++k)
    if (k != own && !v.absent(k)) sync_byte_store(v.base, static_cast<std::size_t>(k), kSyncReleased);
  // The leader goes on at once, so its byte skips the released state; the others turn theirs back
  // to idle in their next poll.
  sync_byte_store(v.base, static_cast<std::size_t>(own), kSyncIdle);
}

}  // namespace

bool sync_others_waiting(const SyncView& v, int own) {
  return others_all(v, own, false);
}

bool sync_others_stopped(const SyncView& v, int own) {
  return others_all(v, own, true);
}

// Makes at most one move per call and is repeated until the answer is not kSyncPollAgain. With two
// idle slots, both first store waiting; slot 1 then keeps polling as it is not the leader, slot 0
// stores released for slot 1 and continues, and slot 1 finds that, becomes idle and continues too.
int sync_barrier_poll(const SyncView& v, int own) {
  const std::size_t slot = static_cast<std::size_t>(own);
  const int c = v.control();
  switch (v.state(own)) {
    case kSyncIdle:
      sync_byte_store(v.base, slot, kSyncWaiting);
      return kSyncPollAgain;
    case kSyncReleased:
      sync_byte_store(v.base, slot, kSyncIdle);
      return kSyncContinue;
    case kSyncWaiting:
      // Stop and abort count only once everybody has arrived, so all instances act on them at the
      // same barrier. On an abort the own byte stays waiting, which lets the others reach the same
      // answer.
      if (!sync_others_waiting(v, own)) return kSyncPollAgain;
      if (c == kSyncControlStop) {
        sync_byte_store(v.base, slot, kSyncStopped);
        return kSyncPollAgain;
      }
      if (c == kSyncControlAbort) return kSyncAbort;
      break;
    case kSyncStopped:
      if (c == kSyncControlAbort) return kSyncAbort;
      // A slot still waiting has not seen the stop yet; the pause is reported only when all have
      // stopped.
      if (c == kSyncControlStop) return sync_others_stopped(v, own) ? kSyncPause : kSyncPollAgain;
      // The stop was lifted: once everybody waits the leader goes on, also when some had not yet seen the
      // stop request.
      if (!sync_others_waiting(v, own)) return kSyncPollAgain;
      break;
    case kSyncAbsent:
      // Not taking part: this instance runs on its own.
      return kSyncContinue;
    default:
      return kSyncPollAgain;
  }
  if (sync_first_active_slot(v) != own) return kSyncPollAgain;
  release_all(v, own);
  return kSyncContinue;
}

namespace {

bool english() {
  return g_english != 0;
}

bool sync_usable() {
  return g_run_sync.mode == 1 && g_run_sync.block.is_open() && g_run_sync.total > 0;
}

bool map_usable() {
  return g_run_sync.mode == 2 && g_run_sync.block.is_open();
}

void* block_base() {
  return g_run_sync.block.data();
}

// Only meaningful when the block has room for the process ids (g_run_sync.pids).
std::int32_t slot_pid(int slot) {
  return sync_i32_load(block_base(), kSyncPidOffset + 4 * static_cast<std::size_t>(slot));
}

// The process of the slot has ended (a process that ended but is not yet collected counts as ended).
bool pid_gone(std::int32_t pid) {
  // An id of 0 marks a slot nobody has taken, which is not the same as gone. It must not reach
  // kill either, where 0 and negative numbers address process groups.
  if (pid <= 0 || pid == getpid()) return false;
  // Signal 0 only tests for existence. Any error but ESRCH, such as EPERM for another user's
  // process, means that the process is there.
  if (kill(pid, 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  // The name in parentheses may itself hold spaces and parentheses, so the last one counts: in "12
  // (a) b) Z 1" the state is the Z two characters after it.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos || close + 2 >= text.size()) return false;
  const char state = text[close + 2];
  return state == 'Z' || state == 'X';
}

// A message of the run: logged in logging runs (and without display), else shown.
void run_note(const std::string& text) {
  if (g_run.logging) {
    log_append(" - " + text);
  } else if (g_no_display || !g_run_ui.message) {
    ui_message(text, "Sync");
  } else {
    g_run_ui.message(text, ui_text("Sync", "同期"));
  }
}

std::string refusal_text(const std::string& name) {
  return ui_text("The shared memory \"", "共有メモリ「") + shared_memory_system_name(name) +
         ui_text(
             "\" belongs to another user, is a link, is not a memory object or is too small: the "
             "instances are not synchronised.",
             "」は他のユーザーのもの、リンク、メモリ以外、または小さすぎるため使用しません。同期しません。");
}

std::string g_refusal;  // the block's refusal, reported at every run that would have used it

// Slots whose process has gone, looked at about every 50 ms of waiting.
struct GoneSlots {
  unsigned mask = 0;
  long long checked_ms = -1000;

  void refresh(long long now) {
    if (!g_run_sync.pids || now - checked_ms < 50) return;
    checked_ms = now;
    // Built anew each time, so a slot taken over by a new live process counts again.
    mask = 0;
    for (int k = 0; k < g_run_sync.total; ++k)
      if (k != g_run_sync.slot && pid_gone(slot_pid(k))) mask |= 1u << k;
  }
};

void report_gone(unsigned mask) {
  // Each slot is reported once per run: with mask 110 and 010 already reported, 100 is left and
  // instance 3 is named.
  const unsigned fresh = mask & ~g_run_sync.gone_reported;
  if (!fresh) return;
  g_run_sync.gone_reported |= fresh;
  for (int k = 0; k < g_run_sync.total; ++k) {
    if (!(fresh & (1u << k))) continue;
    char text[200];
    std::snprintf(text, sizeof text,
                  english() ? "Synchronised instance %d has ended: this run goes on without it."
                            : "同期インスタンス%dが終了しました。この加工はそれを待たずに続けます。",
                  k + 1);
    run_note(text);
  }
}

}  // namespace

// The mode is set only after the block has opened. When that fails it stays 0, the usable tests
// answer false and runs go on unsynchronised.
void sync_open_block() {
  RunSync& r = g_run_sync;
  const Settings& s = g_settings;
  r.block.close();
  r.mode = 0;
  r.pids = false;
  g_refusal.clear();
  if (s.sync_mode == 1 && s.sync_total > 0) {
    if (!r.block.open(s.sync_share_name, kSyncBlockCreated, kSyncBlockBytes)) {
      if (r.block.refused()) g_refusal = refusal_text(s.sync_share_name);
      return;
    }
    r.mode = 1;
    // Both settings are cut to what the block holds: a total of 4 with slot 7 gives slot 3.
    r.total = std::min(s.sync_total, kSyncMaxSlots);
    r.slot = std::min(s.sync_slot, r.total - 1);
    // A smaller block is used without process ids; ended peers are then not noticed.
    r.pids = r.block.size() >= kSyncBlockCreated;
    // Only the own slot is taken: the others' states and "not taking part" marks stay, except the slots of
    // processes of an earlier session that have gone: those are free again for the instance that comes.
    for (int k = 0; r.pids && k < r.total; ++k) {
      if (k == r.slot || !pid_gone(slot_pid(k))) continue;
      // With id 0 the slot no longer counts as gone, so barriers wait for the instance that will
      // take it.
      sync_i32_store(block_base(), kSyncPidOffset + 4 * static_cast<std::size_t>(k), 0);
      if (sync_byte_load(block_base(), static_cast<std::size_t>(k)) != kSyncAbsent)
        sync_byte_store(block_base(), static_cast<std::size_t>(k), kSyncIdle);
    }
    run_sync_setup();
    // Stored after run_sync_setup has reset the state: while a dead process's id is still there,
    // peers leave the slot out and do not act on its old state.
    if (r.pids) sync_i32_store(block_base(), kSyncPidOffset + 4 * static_cast<std::size_t>(r.slot), getpid());
  } else if (s.sync_mode == 2) {
    if (!r.block.open(s.sync_share_name, kMapBlockBytes, kMapBlockBytes)) {
      if (r.block.refused()) g_refusal = refusal_text(s.sync_share_name);
      return;
    }
    r.mode = 2;
  }
  if (!g_refusal.empty()) ui_message(g_refusal, "Sync");
}

void sync_close_block() {
  RunSync& r = g_run_sync;
  // The process id stays: peers see that this slot's process has gone. A block that live peers still use
  // stays too, so that an instance started again meets them there.
  bool peers = false;
  for (int k = 0; r.mode == 1 && r.pids && k < r.total; ++k) {
    const std::int32_t pid = slot_pid(k);
    peers = peers || (k != r.slot && pid > 0 && !pid_gone(pid));
  }
  r.block.close();
  if (!peers) r.block.remove_created();
  r.mode = 0;
}

int sync_barrier_wait() {
  if (!sync_usable()) return kSyncContinue;
  RunSync& r = g_run_sync;
  GoneSlots gone;
  // The view refers to gone itself, so every later refresh shows in the next poll.
  SyncView v{block_base(), r.total, [&gone](int k) { return (gone.mask >> k) & 1u; }};
  gone.refresh(clock_ms());
  report_gone(gone.mask);
  for (;;) {
    const int answer = sync_barrier_poll(v, r.slot);
    // The poll comes before the keys: a barrier that has already opened is passed even with the
    // escape key down.
    if (answer != kSyncPollAgain) return answer;
    if (run_key_down(g_settings.escape_key) || key_state_abort_raised()) {
      // Given up here: the others end at their next barrier.
      sync_byte_store(block_base(), static_cast<std::size_t>(r.total), kSyncControlAbort);
      run_raise_abort();
      return kSyncAbort;
    }
    if (g_run_ui.pump) g_run_ui.pump();
    gone.refresh(clock_ms());
    report_gone(gone.mask);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void run_sync_setup() {
  RunSync& r = g_run_sync;
  r.gone_reported = 0;
  r.wait_kind = 0;
  r.sync_paused = 0;
  r.waited_m_code = 0;
  if (!g_refusal.empty() && g_settings.sync_mode != 0 && run_mode_active(g_run.mode)) run_note(g_refusal);
  if (!sync_usable()) return;
  void* b = block_base();
  if (sync_byte_load(b, static_cast<std::size_t>(r.slot)) != kSyncAbsent)
    sync_byte_store(b, static_cast<std::size_t>(r.slot), kSyncIdle);
  // Only an abort left by an earlier run is cleared. A stop request stays and takes effect at the
  // first barrier.
  if (sync_byte_load(b, static_cast<std::size_t>(r.total)) == kSyncControlAbort)
    sync_byte_store(b, static_cast<std::size_t>(r.total), kSyncControlNone);
}

namespace {

// A block boundary where the run can stop: no motion of the block is pending.
bool can_stop_here() {
  return !nc_block_pending() && !nc_lookahead_busy() && !g_run.optimize;
}

// The first matching entry wins; a negative code means none. The pointer leads into g_controller's
// list and is valid only while that is unchanged.
const WaitMcode* waited_entry(int m_code) {
  if (m_code < 0) return nullptr;
  for (const WaitMcode& w : g_controller.wait_mcodes)
    if (w.mcode == m_code) return &w;
  return nullptr;
}

// Writes the marker file (empty) in the current folder; false, with a message, when it cannot be created.
bool create_marker(const WaitMcode& w) {
  // A marker that already exists is accepted, since O_EXCL is not given; O_NOFOLLOW makes a
  // symbolic link an error.
  const int fd = ::open(w.marker.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd >= 0) {
    struct stat st {};
    // Tested on the open descriptor, so it is the very object opened that must be a regular file.
    // Anything else gets EINVAL, which gives the message below its reason.
    const bool plain = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (plain) return true;
    errno = EINVAL;
  }
  // Saved first, because the calls that build the message may change errno.
  const int err = errno;
  char text[300];
  std::snprintf(text, sizeof text,
                english() ? "The marker file \"%s\" of M%d cannot be created (%s): the run ends."
                          : "M%2$dのマーカーファイル「%1$s」を作成できません（%3$s）。加工を終了します。",
                w.marker.c_str(), w.mcode, std::strerror(err));
  run_note(text);
  if (g_batch.batch_pending || g_run.logging) batch_mark_failed(BatchFailure::operation);
  return false;
}

void wait_for_outside(int kind) {
  g_run_sync.wait_kind = kind;
  g_run.waiting = 1;
  g_nc_state.in.stop_request = 1;
}

}  // namespace

// Returns 0 to go on, 1 to pause and 2 to end the run. A wait M code comes before the barrier, so
// while this instance waits for its marker the peers are held at theirs.
int run_sync_block_boundary(int m_code) {
  RunSync& r = g_run_sync;
  if (run_mode_cuts(g_run.mode) && can_stop_here()) {
    if (const WaitMcode* w = waited_entry(m_code)) {
      if (!create_marker(*w)) {
        g_run.abort = 1;
        return 2;
      }
      r.marker = w->marker;
      r.waited_m_code = w->mcode;
      wait_for_outside(1);
      return 1;
    }
  }
  if (sync_usable()) {
    switch (sync_barrier_wait()) {
      case kSyncPause:
        r.sync_paused = 1;
        g_nc_state.in.stop_request = 1;
        return 1;
      case kSyncAbort:
        // A run already aborted here gets no message blaming another instance.
        if (!g_run.abort) {
          run_note(ui_text("The synchronised run was ended by another instance.",
                           "同期加工は他のインスタンスによって終了しました。"));
        }
        g_run.abort = 1;
        return 2;
      default:
        return 0;
    }
  }
  if (map_usable() && can_stop_here()) {
    // Published when the run has paused (a block follows).
    wait_for_outside(2);
    return 1;
  }
  return 0;
}

bool run_sync_pause_begins() {
  if (g_run_sync.wait_kind != 2 || !map_usable()) return false;
  void* b = block_base();
  sync_i32_store(b, kMapLineOffset, g_nc_state.motion.line);
  for (int a = 0; a < 3; ++a) sync_f64_store(b, kMapPointOffset + 8 * a, g_nc_state.control_point[a]);
  // Stored last, with release: an outside program that sees 1 also finds the line and point
  // complete. It answers with 0, and 2 tells it that the run has ended.
  sync_i32_store(b, kMapStateOffset, 1);
  return true;
}

bool run_sync_outside_pause() {
  return g_run_sync.wait_kind != 0 || g_run_sync.sync_paused != 0;
}

// Drops the pause without touching the shared block, and unlike run_sync_tick_continues it
// withdraws the stop request too.
void run_sync_pause_dropped() {
  if (!run_sync_outside_pause()) return;
  g_run_sync.wait_kind = 0;
  g_run_sync.sync_paused = 0;
  g_run.waiting = 0;
  g_nc_state.in.stop_request = 0;
}

// In milliseconds; -1 when neither a marker nor the outside program is awaited, which includes a
// pause at the barrier.
int run_sync_pause_interval() {
  if (g_run_sync.wait_kind == 2) return 5;  // the outside program's release is seen within a few ms
  if (g_run_sync.wait_kind == 1) return 100;
  return -1;
}

bool run_sync_tick_continues() {
  RunSync& r = g_run_sync;
  bool go = false;
  if (r.wait_kind == 2) {
    // A block that is no longer usable ends the wait, as nobody could release it any more.
    go = !map_usable() || sync_i32_load(block_base(), kMapStateOffset) == 0;
  } else if (r.wait_kind == 1) {
    struct stat st {};
    // Only a missing file releases the run; other errors, such as a denied folder, keep it
    // waiting. lstat sees a link itself, so a dangling one still counts as present.
    go = ::lstat(r.marker.c_str(), &st) != 0 && errno == ENOENT;
  } else if (r.sync_paused) {
    // An abort ends this pause as well. The own slot is still stopped, so the next barrier poll
    // resumes from there and returns the abort, or waits for the release.
    go =
        !sync_usable() || sync_byte_load(block_base(), static_cast<std::size_t>(r.total)) != kSyncControlStop;
  }
  if (go) {
    r.wait_kind = 0;
    r.sync_paused = 0;
    r.waited_m_code = 0;
    g_run.waiting = 0;
  }
  return go;
}

bool run_sync_go() {
  RunSync& r = g_run_sync;
  if (!r.sync_paused || !sync_usable()) return false;
  void* b = block_base();
  // Lifts the stop for all instances, whose ticks then see it. If the own slot is no longer
  // stopped, the control byte is left alone so that a later request is not wiped out.
  if (sync_byte_load(b, static_cast<std::size_t>(r.slot)) == kSyncStopped)
    sync_byte_store(b, static_cast<std::size_t>(r.total), kSyncControlNone);
  return true;
}

void run_sync_abort_paused() {
  if (sync_usable())
    sync_byte_store(block_base(), static_cast<std::size_t>(g_run_sync.total), kSyncControlAbort);
  g_run_sync.wait_kind = 0;
  g_run_sync.sync_paused = 0;
  g_run_sync.waited_m_code = 0;
  g_run.waiting = 0;
}

void run_sync_run_ended() {
  RunSync& r = g_run_sync;
  r.wait_kind = 0;
  r.sync_paused = 0;
  r.waited_m_code = 0;
  if (sync_usable()) {
    void* b = block_base();
    // Left waiting rather than idle, so that peers at the barrier find everybody there and reach
    // the abort stored next; an idle slot would hold them.
    if (sync_byte_load(b, static_cast<std::size_t>(r.slot)) != kSyncAbsent)
      sync_byte_store(b, static_cast<std::size_t>(r.slot), kSyncWaiting);
    sync_byte_store(b, static_cast<std::size_t>(r.total), kSyncControlAbort);
  } else if (map_usable() && !g_run.optimize) {
    sync_i32_store(block_base(), kMapStateOffset, 2);
  }
}

// Looks at the setting, not at the open block, so it also holds when the block could not be
// opened.
bool run_sync_title_frozen() {
  return g_settings.sync_mode != 0 && g_nc_state.in.run_paused != 0 && run_mode_active(g_run.mode);
}

void run_sync_reset() {
  // Closes the block without removing it, unlike sync_close_block, before the state that owns it
  // is replaced.
  g_run_sync.block.close();
  g_run_sync = RunSync{};
  g_refusal.clear();
}
