#pragma once

// The asynchronous key state that long loops read: which keys are held now and which were pressed since they
// were last asked about. Keys are numbered by the virtual-key codes the settings file uses (3 Break, 9 Tab,
// 17 Ctrl, 19 Pause, 27 Esc, 32 Space, 'A'..'Z', '0'..'9', ...). The shell's event filter fills the table
// while the main window is active; any thread may read it. No Qt.

constexpr int kVkBreak = 3;
constexpr int kVkTab = 9;
constexpr int kVkShift = 16;
constexpr int kVkCtrl = 17;
constexpr int kVkPause = 19;
constexpr int kVkEscape = 27;
constexpr int kVkSpace = 32;
constexpr int kKeyStateSize = 256;

// Records a press (down) or release of key vk; codes outside 0..255 are ignored. A press with latch set is
// also remembered until key_state_pressed asks for it (the shell latches only presses made during a long
// loop, so that a key pressed before a run does not act on it).
void key_state_set(int vk, bool down, bool latch = true);

// True while key vk is held.
bool key_state_down(int vk);

// True when key vk is held or was pressed since the last call for vk (which forgets that press): a short
// tap between two looks is not lost. The abort key also answers true once after key_state_raise_abort.
bool key_state_pressed(int vk);

// Releases every key and forgets every press (the window lost the focus, or a long loop begins).
void key_state_release_all();

// The key that aborts a run ("ESCAPE KEY", Esc by default).
void key_state_set_abort_key(int vk);
int key_state_abort_key();

// Raises the abort request as the abort key does. Async-signal-safe (one lock-free atomic store), so signal
// handlers may call it.
void key_state_raise_abort();

// True while an abort raised by key_state_raise_abort is pending. Looking does not take it: long loads and
// exports give up when they see it, and the run or the close that follows still finds it.
bool key_state_abort_raised();

// Back to nothing held, Esc as the abort key (tests).
void key_state_reset();
