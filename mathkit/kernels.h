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
