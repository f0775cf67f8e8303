// Discrete orthogonal wavelet transform of one-dimensional signals: periodised transforms of power-of-two
// lengths with the Haar, Beylkin, Coiflet, Daubechies and Symmlet filters and the multiresolution views
// built on them, plus a decomposition by a linear-convolution Daubechies filter bank for any length.
//
// A coefficient vector w of length n = 2^J holds the approximation of level L in w[0..2^L - 1] and the
// details of level j in w[2^j..2^(j+1) - 1], j = L..J - 1. Operations that produce rows write r rows of n
// floats each, row after row, into the caller's array, which must hold them. Every operation that writes the
// output buffer needs SetSignalLength first. Calls whose lengths or levels would take a transform past its
// arrays do nothing. Not thread-safe.
#pragma once

#include <vector>

class CWavelet_1D {
 public:
  enum Family { Haar = 0, Beylkin = 1, Coiflet = 2, Daubechies = 3, Symmlet = 4 };

  CWavelet_1D() = default;
  CWavelet_1D(const CWavelet_1D&) = default;
  CWavelet_1D& operator=(const CWavelet_1D&) = default;
  virtual ~CWavelet_1D() = default;

  // The lowpass filter of the family, of unit Euclidean norm; an unknown family or parameter gives {1.0}.
  void MakeFilter(int family, int parameter);
  double* GetFilterData() { return m_filter.empty() ? nullptr : m_filter.data(); }
  int GetFilterLength() const { return m_filterLength; }
  // n should be a power of two, at least 4, for the periodised transforms.
  void SetSignalLength(int n);
  int GetSignalLength() const { return m_signalLength; }
  void SetDynLength(int m) { m_workLength = m; }
  // Copies the n floats of the output buffer.
  void GetWavelet(float* out) const;

  // Inverse periodised transform of w (2^J values) from level L with the lowpass h into the output buffer.
  void InvertWT(double* w, int L, double* h);
  // y[i] := sum over k = 0..min(i, p - 1) of f[k] * x[i - k], i = 0..m + p - 1 (m the working length).
  void Linfilter(double* f, double* y, int unused, double* x);

  // The coefficient vector of x (n values) down to the start level max(J - levels + 1, 2), left in the
  // output buffer.
  void CalcuSpec(float* x, int family, int parameter, int levels);
  // The signal back from a coefficient vector with the current filter; inverts CalcuSpec.
  void ReconFromSpec(float* w, float* out, int unused, int levels);
  // J - L detail rows, finest first, then the approximation (L = max(J - levels + 1, 2)); they add up to x.
  void Decomposite(float* x, float* out, int family, int parameter, int levels);
  // J - L detail rows, finest first, with L = max(J - levels, 2).
  void SeizeWT(float* x, float* out, int family, int parameter, int levels);
  // Row 0 x, row 1 the approximation, then the cumulative reconstructions up to the full one.
  void ReconWT(float* x, float* out, int family, int parameter, int levels);
  // In place, row i := the sum of rows i..count - 1; out := row 0.
  void ReconFromDetail(float* rows, float* out, int n, int rowCount);
  // A single wavelet (kind 1) or scaling function (other kinds) of level j at position k into the output
  // buffer; families 0, 2, 3 and 4 only. A length below 1 means 2^(j + 3).
  void MakeWavelet(int j, int k, int family, int parameter, int kind, int length);

  // Linear-convolution Daubechies filter bank (the family argument is ignored): K detail rows of levels
  // 1..K, finest first, each aligned with x by dropping the bank's delay (2^k - 1)(p - 1).
  void SeizeUV(float* x, float* out, int family, int parameter, int levels);
  // The same K rows, then the approximation of level K; the K + 1 rows add up to x.
  void WTfromUV(float* x, float* out, int family, int parameter, int levels);

 private:
  // Number of dyadic levels of the signal length: the largest J with 2^J <= n.
  int Levels() const;
  // True when the periodised transforms can run on the signal length.
  bool PeriodicReady() const;
  void ForwardWT(double* x, double* h, int L);
  void DownLowpass(double* in, double* out, double* h, int length);
  void DownHighpass(double* in, double* out, double* h, int length);
  void UpLowpass(double* in, double* out, double* h, int length);
  void UpHighpass(double* in, double* out, double* h, int length);
  void aconv(double* f, double* x, double* y);
  void iconv(double* f, double* x, double* y);
  void Conv(double* x, double* f, double* y);
  // Inverse transform from level L of a vector that keeps w[from..to - 1] and is zero elsewhere.
  void InvertPart(const std::vector<double>& w, int L, int from, int to);
  // True when the filter bank's stages for K levels fit their work sequences of 2n values.
  bool FilterBankFits(int K) const;
  void FilterBank(float* x, float* out, int parameter, int levels, bool withApproximation);

  std::vector<double> m_filter;
  std::vector<float> m_output;
  int m_filterLength = 0;
  int m_signalLength = 0;
  int m_workLength = 0;
};
