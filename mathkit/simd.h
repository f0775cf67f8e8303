// Which vector instructions Mathkit's block kernels use: AVX2 with FMA where the processor has them, else
// SSE2, which every x86-64 has. Internal to Mathkit.
#pragma once

namespace mathkit_simd {

// True when the processor has AVX2 and FMA and they have not been turned off.
bool UseAvx2();
// Turns the AVX2 kernels off (or back on, where the processor has them), so that tests check the SSE2
// kernels on any machine. Takes effect at the next block call of each filter.
void AllowAvx2(bool allowed);

}  // namespace mathkit_simd
