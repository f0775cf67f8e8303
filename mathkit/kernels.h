// Block kernels for the layers above Mathkit, with the processor's widest vectors (AVX2 where present, else
// SSE2; see simd.h).
#pragma once

#include <cstddef>

// y[t] = h[0] x[t] + (h[1] (x[t - 1] + x[t + 1]) + ... + h[n] (x[t - n] + x[t + n])) for t = 0 .. count-1,
// each value's terms added in that order, so that the result equals the one-by-one loop up to the rounding
// of fused multiply-adds (the SSE2 kernel gives it bit for bit). x[-n] .. x[count - 1 + n] must be
// readable; y must not overlap x. n = 0 scales x by h[0].
void SymmetricFir(const float* h, int n, const float* x, float* y, size_t count);

// out[i] = (float)(((double)in[i] - offset) * gain + base) for i = 0 .. count-1: 16-bit samples to their
// values, computed in double precision without fused multiply-adds, so that every kernel gives the values
// of this expression bit for bit.
void ScaleSamples(const short* in, float* out, size_t count, double offset, double gain, double base);
// The same for consecutive runs of samples, each with its own factors (the channels of a record): for run
// c = 0 .. runs-1, out[i] = (float)(((double)in[i] - offset) * gains[c] + bases[c]) for i = start[c] ..
// start[c + 1]-1, bit for bit. start holds runs + 1 ascending indices.
void ScaleSampleRuns(const short* in, float* out, const unsigned short* start, size_t runs, short offset,
                     const float* gains, const float* bases);

// v[i] = l[i] op r[i] for i = 0 .. count-1, op one of '+', '-', '*' and '/' (any other divides): each value
// rounded once, as the one-by-one loop gives it, bit for bit. v may be l itself; otherwise no two of the
// arrays overlap.
void CombineBlocks(char op, float* v, const float* l, const float* r, size_t count);

// v[i] = (...((first[i] ops[0] operands[0][i]) ops[1] operands[1][i]) ...) ops[n-1] operands[n-1][i] for
// i = index .. index+count-1 (index may be negative): n steps of CombineBlocks at once, each value's steps
// in that order and each rounded once, bit for bit what CombineBlocks step by step gives, while the value
// stays in a register from the first step to the last. v may be first itself; the operands do not overlap
// v. n = 0 copies first.
void CombineChain(float* v, const float* first, const char* ops, const float* const* operands, size_t n,
                  ptrdiff_t index, size_t count);

// The lowest and the highest of x[0 .. n-1] (n >= 1) and the first index of each, bit for bit as the
// one-by-one loop finds them: a sample replaces the lowest (highest) so far only when it compares below
// (above) it, so of equal values (0 and -0 among them) the first counts and NaNs are passed over, unless
// x[0] is one, which then is both.
void LowestAndHighest(const float* x, size_t n, float& low, size_t& lowAt, float& high, size_t& highAt);
// For each run r = 0 .. runs-1 of x[bounds[r] .. bounds[r + 1]-1] (bounds ascending, each run at least one
// sample), its lowest and highest sample as LowestAndHighest finds them, the one found at the smaller index
// written first: out[2r], out[2r + 1] (of both at one index, as a run of one sample or a NaN first sample
// gives, that sample twice). One pass over the runs, without a branch per sample.
void ExtremesOfRuns(const float* x, const unsigned* bounds, size_t runs, float* out);

// Asks for the cache lines of the bytes from data on ahead of their use (forWrite: to be written), so that
// the lines of several blocks come at once instead of one after the other as each is used; lines held in
// another processor's cache take longest to come. Changes no value.
inline void PrefetchLines(const void* data, size_t bytes, bool forWrite = false) {
  const char* p = static_cast<const char*>(data);
  const char* end = p + bytes;
  if (forWrite) {
    for (; p < end; p += 64) __builtin_prefetch(p, 1);
  } else {
    for (; p < end; p += 64) __builtin_prefetch(p, 0);
  }
}
