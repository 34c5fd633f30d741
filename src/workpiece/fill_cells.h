#pragma once

#include <cstddef>
#include <cstdint>

// Whole-grid fills and copies. A large array is done by as many threads as the run cuts with ("threadnc"),
// so that the page faults of fresh memory are taken on that many processors at once; a thread that cannot
// be started leaves its share to the calling thread.

// Fills the n cells at p with v.
void fill_cells(float* p, std::size_t n, float v);
void fill_cells(std::uint8_t* p, std::size_t n, std::uint8_t v);
void fill_cells(std::int32_t* p, std::size_t n, std::int32_t v);

// Copies the n cells at from to to (the arrays do not overlap).
void copy_cells(float* to, const float* from, std::size_t n);
void copy_cells(std::uint8_t* to, const std::uint8_t* from, std::size_t n);
