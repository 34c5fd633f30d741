#include "workpiece/fill_cells.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "common/os_facts.h"
#include "common/settings.h"

namespace {

// Below this many bytes one thread is done sooner than several can be started.
constexpr std::size_t kParallelBytes = std::size_t{8} << 20;

// Runs job(from, to) over [0, n) in shares, one per thread.
template <class Job>
void in_shares(std::size_t n, std::size_t cell_bytes, const Job& job) {
  const int threads = std::clamp(g_settings.cut_bands, 1, kMaxWorkerThreads);
  if (threads < 2 || n * cell_bytes < kParallelBytes) {
    job(std::size_t{0}, n);
    return;
  }
  const auto share = [&](int k) {
    return k >= threads ? n : n / static_cast<std::size_t>(threads) * static_cast<std::size_t>(k);
  };
  std::vector<std::thread> helpers;
  helpers.reserve(static_cast<std::size_t>(threads - 1));
  int k = 1;
  for (; k < threads; ++k) {
    const std::size_t from = share(k), to = share(k + 1);
    try {
      helpers.emplace_back([&job, from, to] { job(from, to); });
    } catch (...) {
      // No thread to be had (resources or memory): the rest is done here.
      break;
    }
  }
  // The first share, and those of the threads that did not start.
  job(std::size_t{0}, share(1));
  if (k < threads) job(share(k), n);
  for (std::thread& t : helpers) t.join();
}

template <class T>
void fill(T* p, std::size_t n, T v) {
  in_shares(n, sizeof(T), [=](std::size_t from, std::size_t to) { std::fill(p + from, p + to, v); });
}

template <class T>
void copy(T* to_cells, const T* from_cells, std::size_t n) {
  in_shares(n, sizeof(T), [=](std::size_t from, std::size_t to) {
    if (to > from) std::memcpy(to_cells + from, from_cells + from, (to - from) * sizeof(T));
  });
}

}  // namespace

void fill_cells(float* p, std::size_t n, float v) {
  fill(p, n, v);
}

void fill_cells(std::uint8_t* p, std::size_t n, std::uint8_t v) {
  fill(p, n, v);
}

void fill_cells(std::int32_t* p, std::size_t n, std::int32_t v) {
  fill(p, n, v);
}

void copy_cells(float* to, const float* from, std::size_t n) {
  copy(to, from, n);
}

void copy_cells(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
  copy(to, from, n);
}
