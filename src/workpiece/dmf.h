#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "workpiece/dmf_format.h"

// DMF and DMFZ files of the workpiece grid (g_work_grid). A DMFZ is the complete DMF byte stream in the LZMS
// buffer format (platform/lzms.h); a file is taken as compressed when its first byte is 0x0A, whatever its
// name. Everything is read into memory and checked against the real size before the grid is touched;
// compressed files are unpacked in memory. Saves go to a unique temporary file beside the target that is
// renamed over it, so that a failed save leaves the old file as it was.

// Placement block of the last file read (initially the identity and zeros); written back on saving.
extern double g_model_xform[12];
// Integer mode ("VALUE TYPE" "INT"): heights written as int32 counts of g_dmf_quantum. Reading an integer
// file selects integer mode and takes its quantum.
extern int g_dmf_value_int;
extern float g_dmf_quantum;

// Back to the start values (identity placement, real values, quantum 0.001); for tests.
void dmf_reset();

enum class DmfStatus {
  ok,
  cannot_open,     // the file cannot be opened or read
  broken,          // counts, sizes or values that do not fit the file ("Broken Data?")
  no_compression,  // compressed, and the LZMS codec is missing
  no_memory,       // the data does not fit the memory that can be had ("Memory over! Try again!")
  aborted,         // the abort was raised while the file was read (nothing loaded)
};

// A DMF file read into memory (unpacked when it was compressed) with its checked header.
struct DmfFile {
  std::vector<std::uint8_t> bytes;
  DmfHeader header{};
  bool was_compressed = false;
  double origin[3] = {0, 0, 0};  // X0, Y0, bottom Z by the placement rule
};

// 1 when the LZMS codec can be used.
int dmfz_available();
// 1 when the file's first byte is 0x0A (0 when it cannot be opened or is empty).
int dmf_is_compressed(const std::string& path);

// Reads and checks a DMF or DMFZ file.
DmfStatus dmf_file_read(const std::string& path, DmfFile* file);

// Loads a checked file into the grid: sizes and geometry, allocation (work_grid_alloc, which refuses what
// does not fit memory), heights, attributes and line numbers (by level and data level), pitch, base and box,
// workpiece state (2 in share mode, else 1 for a uniform file and 2 otherwise) and the placement block. The
// caller selects the tool again for the pitch and finishes the set-up.
DmfStatus dmf_load_into_grid(const DmfFile& file);

// The rotated (swing) load: the file's surface turned by g_load_rotation about its axis and centre and
// resampled onto a new grid of the same pitch, every point starting at the base. Line numbers and attributes
// are left to the caller to clear.
DmfStatus dmf_load_rotated(const DmfFile& file);

// The swing of a grid that came from elsewhere (a loader plug-in): the grid's surface turned and resampled as
// dmf_load_rotated turns a file holding it, in memory (no file is written). A failure ends the load as a
// failed rotated load does.
DmfStatus dmf_rotate_grid();

// The heights only, for models on the current grid: pitch into *pitch, nx x ny heights into heights (the
// caller checked the counts with dmf_check_compatible).
bool dmf_read_heights(const DmfFile& file, double* pitch, float* heights);

// 0 compatible with the current grid, 1 cannot open (or broken), 2 origin X or Y differs by more than 0.001,
// 3 nx or ny differs, 4 the pitch differs (exact comparison).
int dmf_check_compatible(const std::string& path);

// Writes the current grid as DMF (compressed = false) or DMFZ. save_level is "SAVE_LEVEL" (1 to 3).
// 1 ok, 0 write error ("Write Error" / "Disk Over?"), -9 out of memory or system resources, -1 compressed and
// the codec is missing, kFileWriteAborted (file_replace.h) when the abort was raised on the way. On failure
// the target is left as it was and no temporary file stays.
int dmf_write(const std::string& path, int save_level, bool compressed = false);

// The bytes dmf_write would write uncompressed, for tests and the compressed writer.
bool dmf_encode_grid(int save_level, std::vector<std::uint8_t>* out);

// The bottom filter: every height below the bottom Z is raised to it.
void work_raise_to_bottom();
