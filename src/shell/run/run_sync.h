#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/shared_memory.h"

// Instance sync and the hand-overs to outside programs at block boundaries.
//
// "SYNC" mode keeps several instances in step block by block through a small named shared block: one state
// byte per taking-part slot (0 running, 1 released, 2 waiting at the barrier, 3 waiting after a stop
// request, 9 not taking part) followed by the control byte (0 none, 1 stop requested, 2 abort). Beyond
// those 9 bytes the block this program creates carries one process id per slot, so that an instance can
// tell a peer that died from one that is slow. "MAPFILE" mode lets an outside program pace a run through a
// 120-byte block: state (1 published, 0 released, 2 ended), NC line and control point. Independently the
// run hands control to an outside program at the controller's "WAIT M-CODE" codes through marker files.
// Every byte and 32-bit field of the shared block is read and written atomically (acquire/release),
// little-endian at fixed offsets.

// Layout of the sync block.
inline constexpr std::size_t kSyncBlockBytes = 9;     // state bytes and control byte, the part peers know
inline constexpr std::size_t kSyncPidOffset = 16;     // int32 process id per slot (0: none)
inline constexpr std::size_t kSyncBlockCreated = 48;  // what this program creates
inline constexpr std::size_t kMapBlockBytes = 120;    // MAPFILE block
inline constexpr std::size_t kMapStateOffset = 0;     // int32
inline constexpr std::size_t kMapLineOffset = 4;      // int32
inline constexpr std::size_t kMapPointOffset = 8;     // 3 x float64

inline constexpr int kSyncIdle = 0, kSyncReleased = 1, kSyncWaiting = 2, kSyncStopped = 3, kSyncAbsent = 9;
inline constexpr int kSyncControlNone = 0, kSyncControlStop = 1, kSyncControlAbort = 2;

// Answers of the barrier: continue, pause before the block, end the run as an abort; kSyncPollAgain while
// one poll has not decided.
inline constexpr int kSyncContinue = 0, kSyncPause = 3, kSyncAbort = 4, kSyncPollAgain = -1;

// Atomic access to a shared block (base must stay mapped).
int sync_byte_load(const void* base, std::size_t offset);
void sync_byte_store(void* base, std::size_t offset, int value);
std::int32_t sync_i32_load(const void* base, std::size_t offset);
void sync_i32_store(void* base, std::size_t offset, std::int32_t value);
void sync_f64_store(void* base, std::size_t offset, double value);
double sync_f64_load(const void* base, std::size_t offset);

// A view of the sync block with total slots; is_gone(slot) tells a slot whose process has ended (counted as
// not taking part). Unset: no slot is gone.
struct SyncView {
  void* base = nullptr;
  int total = 0;
  std::function<bool(int slot)> is_gone;

  int state(int slot) const;
  int control() const;
  // Not taking part: marked 9, or its process has gone.
  bool absent(int slot) const;
};

// The first slot that takes part (0 when none does): the leader.
int sync_first_active_slot(const SyncView& v);
// Every other slot waits (2, 3 or absent).
bool sync_others_waiting(const SyncView& v, int own);
// Every other slot waits after a stop request (3 or absent).
bool sync_others_stopped(const SyncView& v, int own);
// One poll of the barrier for slot own: kSyncPollAgain, or the answer.
int sync_barrier_poll(const SyncView& v, int own);

// What the instance's sync and hand-over state is.
struct RunSync {
  SharedMemory block;
  int mode = 0;  // 0 none, 1 SYNC, 2 MAPFILE: the mode whose block is open
  int total = 0;
  int slot = 0;
  bool pids = false;           // the block carries the process ids
  unsigned gone_reported = 0;  // slots reported as gone in this run (bit per slot)
  int wait_kind = 0;           // the paused run waits for: 0 nothing, 1 marker file, 2 MAPFILE release
  int sync_paused = 0;         // the run paused at the barrier's stop request
  int waited_m_code = 0;
  std::string marker;
};
extern RunSync g_run_sync;

// Start-up: opens the block of the settings' mode under its SHARE NAME and takes the own slot. A block
// that cannot be used is reported (a message naming it) and the program goes on without it.
void sync_open_block();
// Shut-down: gives the own slot up and removes a block this instance created.
void sync_close_block();

// The sync barrier at a block boundary; waits (pumping, honouring the abort key and the signals) until the
// barrier answers. kSyncContinue without a usable SYNC block.
int sync_barrier_wait();

// Run hooks, called by the run controller.
void run_sync_setup();  // set-up of every run: own slot back to 0, a leftover abort cleared
// At a block boundary after the block's M code m_code: the M-code hand-over, the barrier and the MAPFILE
// publication. Returns 0 go on, 1 pause before the next block (the stop request is set), 2 end the run as an
// abort.
int run_sync_block_boundary(int m_code);
// The run has paused: the MAPFILE block is published (state 1, line, control point). True when it was.
bool run_sync_pause_begins();
// A pause that was asked by an outside party (barrier, MAPFILE, marker file), which also stops runs
// without display.
bool run_sync_outside_pause();
// The pause did not happen (no next block): nothing is awaited.
void run_sync_pause_dropped();
// Timer 5 interval of the pause, or -1 for the usual one.
int run_sync_pause_interval();
// Timer 5 while paused: true when the run is to continue.
bool run_sync_tick_continues();
// Key G while paused: true when sync took it (the control byte is cleared; timer 5 continues).
bool run_sync_go();
// The abort of a paused run: a synchronised run also tells the others.
void run_sync_abort_paused();
// End sequence: the own slot and the control byte to 2 (SYNC), the state 2 (MAPFILE).
void run_sync_run_ended();
// The title stays as it is while the run waits in a sync mode.
bool run_sync_title_frozen();

// Back to the start values, block closed (tests).
void run_sync_reset();
