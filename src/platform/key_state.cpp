/*
 * Keeps a held flag and a latched flag for each key code, plus one abort request that is not tied
 * to a key. The pressed query consumes the latch and the abort request, while the other queries
 * only look. Relaxed atomics are enough because each flag is read for itself and guards no other
 * data.
 */
#include "platform/key_state.h"

#include <atomic>

namespace {

std::atomic<bool> g_down[kKeyStateSize];
std::atomic<bool> g_latched[kKeyStateSize];
std::atomic<int> g_abort_key{kVkEscape};
std::atomic<bool> g_abort_raised{false};
static_assert(std::atomic<bool>::is_always_lock_free, "signal handlers need a lock-free flag");

bool valid(int vk) {
  return vk >= 0 && vk < kKeyStateSize;
}

}  // namespace

void key_state_set(int vk, bool down, bool latch) {
  if (!valid(vk)) return;
  g_down[vk].store(down, std::memory_order_relaxed);
  // A release leaves the latch set, so a press and release between two looks still counts.
  if (down && latch) g_latched[vk].store(true, std::memory_order_relaxed);
}

bool key_state_down(int vk) {
  return valid(vk) && g_down[vk].load(std::memory_order_relaxed);
}

bool key_state_pressed(int vk) {
  if (!valid(vk)) return false;
  bool hit = g_latched[vk].exchange(false, std::memory_order_relaxed);
  // The key is compared first, so asking about another key leaves the abort pending.
  if (vk == g_abort_key.load(std::memory_order_relaxed) &&
      g_abort_raised.exchange(false, std::memory_order_relaxed))
    hit = true;
  return hit || g_down[vk].load(std::memory_order_relaxed);
}

// A pending abort is kept here.
void key_state_release_all() {
  for (int i = 0; i < kKeyStateSize; ++i) {
    g_down[i].store(false, std::memory_order_relaxed);
    g_latched[i].store(false, std::memory_order_relaxed);
  }
}

void key_state_set_abort_key(int vk) {
  if (valid(vk)) g_abort_key.store(vk, std::memory_order_relaxed);
}

int key_state_abort_key() {
  return g_abort_key.load(std::memory_order_relaxed);
}

void key_state_raise_abort() {
  g_abort_raised.store(true, std::memory_order_relaxed);
}

bool key_state_abort_raised() {
  return g_abort_raised.load(std::memory_order_relaxed);
}

void key_state_reset() {
  key_state_release_all();
  g_abort_key.store(kVkEscape, std::memory_order_relaxed);
  g_abort_raised.store(false, std::memory_order_relaxed);
}
