// Butterworth filters (low-pass, high-pass, band-pass, band-stop) as a cascade of second-order sections.
//
// The constructor designs the whole filter: analogue prototype, analogue frequency transform to the wanted
// kind and band, bilinear transform with pre-warped edges, sections in direct form II, and the magnitude
// response on a 1 Hz grid up to (not including) half the sampling rate, normalised to a peak of 1. The
// sections carry no gain of their own; the output scale (1 / the peak of the raw response, on the grid and
// at a band-pass's centre or a high-pass's half sampling rate, where the grid may miss it) brings the
// cascade to unit peak gain.
//
// Frequencies are in hertz. The design holds for kind 1 to 4, order 1 or more, and edges inside
// (0, fs / 2), f1 < f2 for the band kinds; nothing else is checked. A kind outside 1 to 4 or an order below
// 1 is reported through the assertion pattern and leaves a filter without sections (its output is 0).
//
// Not thread-safe: Filter and Init change the section states; use one object per signal.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/types.h"

class CKvBiquad;

class CBiquad {
 public:
  enum { LowPass = 1, HighPass = 2, BandPass = 3, BandStop = 4 };

  // f1 is ignored for a low-pass (taken as 0) and f2 for a high-pass (taken as fs / 2). The sections start
  // at rest; a client starting a stretch of signal calls Init first.
  CBiquad(int kind, int order, float fs, float f1, float f2);
  // Copies are deep: each object owns its coefficients, states and response (the block coefficients, which
  // never change, are shared).
  CBiquad(const CBiquad&) = default;
  CBiquad& operator=(const CBiquad&) = default;
  virtual ~CBiquad();

  // Sets every section to the steady state of a constant input x0; Init(0) starts from rest.
  void Init(float x0);
  // One sample through the cascade; the scaled output, 0 when the filter has no sections.
  float Filter(float x);
  // x[0 .. n-1] through the cascade into y[0 .. n-1], going on from the states the last call left, as n calls
  // of Filter would, up to rounding; several times faster. y may be x (in place) but must not overlap it
  // otherwise. The first call prepares the block coefficients (a few hundred floats per section).
  void FilterBlock(const float* x, float* y, size_t n);
  // x[0 .. n-1] through filters[0] into y[0], y[0] through filters[1] into y[1], and so on: bit for bit what
  // FilterBlock called for each filter in turn gives, with the sections of all the filters run as one
  // pipeline over the blocks, so that their latencies overlap. The y arrays overlap neither x nor each
  // other; a null y is an output nobody wants, computed and passed on to the next filter but not stored.
  static void FilterBlockChain(CBiquad* const* filters, int count, const float* x, float* const* y, size_t n);
  // FilterBlockChain for `lanes` signals at once (at most kMostLanes), each through a chain of `count`
  // filters: signal l's filters are filters[l * count] to filters[l * count + count - 1], its input x[l], its
  // outputs y[l * count] to y[l * count + count - 1]; bit for bit what FilterBlockChain called for each
  // signal gives (null outputs as there). When every signal's chain has the same sections and the same
  // outputs wanted, the signals are taken as the lanes of the vectors, sample by sample (up to sixteen at
  // once with AVX-512, else eight), and so share the work FilterBlockChain spends on one signal's samples;
  // else, and where the processor lacks AVX2, each signal goes through FilterBlockChain.
  static constexpr int kMostLanes = 16;
  static void FilterBlockChains(CBiquad* const* filters, int count, int lanes, const float* const* x, float* const* y,
                                size_t n);

  // Half the sampling rate, truncated: the number of 1 Hz response points (0 below 2 Hz).
  unsigned int GetNumFreqs() const { return m_numFreqs; }
  // Always 1.0: the grid is taken as 1 Hz even when fs is odd and the true spacing is fs / (2 * points).
  float GetDeltaFreq() const { return 1.0f; }
  // The normalised magnitude at point i; i must be below GetNumFreqs (not checked).
  float GetFreqResponseAt(unsigned int i) const { return m_response[i]; }

  // Print the roots in the z-plane or the sections to standard output.
  void ViewZplane() const;
  void ViewCascade() const;
  // Write "CASCADE.DAT", "H(F).TXT", "DIRAC(T).TXT" and "STEP(T).TXT" to the current folder as text files
  // (CR LF line ends); a file that cannot be created is skipped. The impulse and step responses run Init(0) and Filter, so they leave the
  // states where their run ends.
  void WriteCascade() const;
  void WriteFreqResp() const;
  void WriteImpulseResp();
  void WriteStepResp();

 private:
  friend class CKvBiquad;

  // The design steps, in the order the constructor runs them.
  void Roots1(float scale);
  float PreWarp(float omega, float fs) const;
  void FreqTransform(float omega0, int kind, int count, float* re, float* im);
  void BilinearTransform(int count, float fs, float* re, float* im);
  void Cascade();
  // omega0: the analogue centre of a band design (pre-warped), 0 for the other kinds.
  void FreqResp(float omega0);

  // Filter without the shortcut that passes a section's input unchanged while its states are near 0.
  float FilterEverySection(float x);
  void WriteResponseToInput(const char* fileName, int lastHighSample, bool everySection);

  WORD m_order = 0;     // N; 2N after a band design
  WORD m_sections = 0;  // (N + 1) / 2; N after a band design
  WORD m_kind;
  WORD m_firstOrder = 0;  // set when section 0 is of first order (odd low-pass and high-pass)
  WORD m_numFreqs = 0;
  float m_fs;
  float m_f1;
  float m_f2;
  // Roots (N + 1 entries): each entry is a conjugate pair, upper member held, or a single real root.
  std::vector<float> m_poleRe;
  std::vector<float> m_poleIm;
  std::vector<float> m_zeroRe;
  std::vector<float> m_zeroIm;
  // Section k: (1 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2); N entries.
  std::vector<float> m_b1;
  std::vector<float> m_b2;
  std::vector<float> m_a1;
  std::vector<float> m_a2;
  // Direct-form II delay values w[n-1] and w[n-2] of each section.
  std::vector<float> m_state1;
  std::vector<float> m_state2;
  float m_peakGain = 1.0f;  // largest raw response value, at least 1
  float m_scale = 1.0f;     // 1 / m_peakGain
  std::vector<float> m_response;
  // Makes FilterBlock's coefficients for blocks of `lanes` samples, unless there.
  void PrepareBlocks(int lanes);

  // FilterBlock's coefficients for blocks of m_blockLanes samples (0 until its first call), shared by the
  // filters of the same sections (see biquadblock.cpp).
  std::shared_ptr<const std::vector<float>> m_blockCoefs;
  int m_blockLanes = 0;
};

// The same filter, designed in a separate step, whose Filter always computes every section. An object
// without a design filters to 0, has no response points and prints and writes nothing.
class CKvBiquad {
 public:
  CKvBiquad() = default;
  CKvBiquad(int kind, int order, float fs, float f1, float f2) { Create(kind, order, fs, f1, f2); }
  virtual ~CKvBiquad() = default;

  // Designs the filter, replacing an earlier design.
  void Create(int kind, int order, float fs, float f1, float f2);

  void Init(float x0);
  float Filter(float x);
  unsigned int GetNumFreqs() const { return m_design ? m_design->GetNumFreqs() : 0; }
  float GetDeltaFreq() const { return 1.0f; }
  float GetFreqResponseAt(unsigned int i) const { return m_design ? m_design->GetFreqResponseAt(i) : 0.0f; }

  void ViewZplane() const;
  void ViewCascade() const;
  void WriteCascade() const;
  void WriteFreqResp() const;
  void WriteImpulseResp();
  void WriteStepResp();

 private:
  std::optional<CBiquad> m_design;
};
