// CDigiFilter: a digital filter given by its transfer function
//   H(z) = (b[0] + b[1] z^-1 + ... + b[nb-1] z^-(nb-1)) / (1 + a[1] z^-1 + ... + a[na-1] z^-(na-1)),
// run in direct form II over single-precision samples. a[0] is taken as 1 and never read.
//
// The object owns its coefficients, its delay line (the "pipe": pipe[0] is the newest internal value w[n],
// pipe[i] is w[n-i]) and a scratch buffer for zero-phase filtering. The pipe is as long as the larger of nb and
// the na given to setCoefs. Nothing is reported: sample operations return 0 on a filter without
// coefficients, block operations write zeros where they cannot filter. Not thread-safe: one object belongs to
// one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class CDigiFilter {
 public:
  CDigiFilter();
  CDigiFilter(const float* b, int nb, const float* a, int na);
  CDigiFilter(const double* b, int nb, const double* a, int na);
  // A copy has its own coefficients and a fresh, cleared pipe; the work buffer is not copied.
  CDigiFilter(const CDigiFilter& other);
  CDigiFilter& operator=(const CDigiFilter& other);
  virtual ~CDigiFilter();

  // Replaces the coefficients and clears the pipe. Values whose magnitude is at most 1e-12 are stored as 0.
  // A null a makes an FIR filter (a = {1}, na = 1); the pipe keeps the length computed from the na given.
  // Negative counts count as 0, and so does a count whose array is null.
  void setCoefs(const float* b, int nb, const float* a, int na);
  void setCoefs(const double* b, int nb, const double* a, int na);
  const float* getBCoefs() const { return m_b.get(); }
  const float* getACoefs() const { return m_a.get(); }

  // Multiplies b by the taper of that kind (1 cosine, 2 Hanning, 3 Hamming, 4 Blackman, 5 Kaiser with
  // beta 5.21136) over nb weights; any other kind, and fewer than 2 coefficients, leave b as it is.
  void WindowBCoefs(int kind);

  void ClearPipe();
  // One sample step; returns the output (0 without coefficients or pipe).
  float FilterMe(float x);
  // Puts x into pipe[0] without moving the pipe (the caller moves it with ShiftDataPipe or
  // ShiftDataPipeValue) and returns the numerator taps phase, phase + step, ... applied to the pipe,
  // divided by the sum of those taps. Returns 0 without coefficients, for step 0 and when the selected taps
  // sum to 0.
  float MultirateFilter(float x, unsigned int step, unsigned int phase);
  // Filters x[0..n-1] into y with the block run backwards and the pipe primed with copies of x[0], so that
  // the pipe's delay is taken back. The pipe is cleared first; n < 1 leaves y untouched.
  void FilterMe(const float* x, float* y, int n);
  // Forward-backward filtering with 3 (L - 1) samples of odd reflection at each end (L the pipe length).
  // Blocks of at most 3 (L - 1) samples, and a work buffer that cannot be had, give zeros.
  void ZeroPhaseFilter(const float* x, float* y, int n);

  // Moves pipe[0..len-k-1] to pipe[k..len-1]; pipe[0..k-1] keep their values. k above the pipe length
  // does nothing.
  void ShiftDataPipe(unsigned int k);
  void ShiftDataPipeValue(float v);
  void SetPipeData(unsigned int i, float v);
  float GetPipeData(unsigned int i) const;

  // |H(e^jw)| at w = 2 pi f, f in cycles per sample (0 to 0.5).
  float GetFreqResponse(float f);

 protected:
  int numB() const { return m_nb; }
  float* bCoefs() { return m_b.get(); }

 private:
  void setDefault();
  void DelCoefs();
  void DelDataPipe();
  void allocate(int nb, int naGiven);
  // count samples of in through the filter, from the pipe as it stands, into out (which may be in): what
  // count calls of FilterMe would return, up to the rounding of the numerator's sums, with the pipe left
  // as they would leave it. Needs a pipe and both coefficient arrays.
  void RunFeeds(const float* in, size_t count, float* out);

  std::unique_ptr<float[]> m_b;
  std::unique_ptr<float[]> m_a;
  int m_nb;
  int m_na;
  std::unique_ptr<float[]> m_pipe;
  uint32_t m_pipeLength;
  std::unique_ptr<float[]> m_work;
  uint32_t m_workLength;
  uint32_t m_workCapacity;
  float m_floor;
  float m_feedbackSum;
  float m_outputSum;
};
