#include "mathkit/simd.h"

#include <atomic>

namespace mathkit_simd {
namespace {

bool ProcessorHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

std::atomic<bool> g_allowed{true};

}  // namespace

bool UseAvx2() {
  static const bool present = ProcessorHasAvx2();
  return present && g_allowed.load(std::memory_order_relaxed);
}

void AllowAvx2(bool allowed) { g_allowed.store(allowed, std::memory_order_relaxed); }

}  // namespace mathkit_simd
