// CFftRec and CFftFactory: the complex spectra of one epoch of a recording, and the transform that makes
// them from formatted sample records.
//
// A factory is configured once (epoch length in seconds, preprocessing 0 none / 1 mean / 2 linear trend,
// taper 0 rectangular / 1 cosine edges / 2 Hanning / 3 Hamming / 4 Blackman) and receives at most 128
// channels, each a source channel of the formatted records and its sampling frequency in Hz (at most
// 4096). A channel's FFT length is frequency x epoch length, rounded, and must be a power of two. For each
// epoch, Transform fills a record made by CreateCompatibleFftRec: channel i of the record is factory
// channel i, value k of it stands for k / epoch length Hz, k = 0 .. FFT length / 2 - 1 (the Nyquist term is
// not kept). The samples are tapered first and then have their mean or trend removed, and the values are
// scaled by 1 / (sum of the taper), so that a sine of amplitude A at a bin frequency gives A / 2 with the
// rectangular taper.
//
// The transforms themselves are Mathkit's (CFftToolbox); the statics here give them under the names that
// the spectral callers use. Neither class is ever stored. Violated limits are reported under the unit "Fft";
// the call then goes on without touching memory outside the arrays. One thread at a time per object.
#pragma once

#include <vector>

#include "commons/complex/ccomplex.h"
#include "commons/datetime.h"
#include "platform/base/object.h"
#include "platform/base/types.h"

class CFmtSigRec;

class CFftRec : public CObject {
  DECLARE_DYNAMIC(CFftRec)
 public:
  // Empty: no channels, epoch length 0.
  CFftRec() = default;
  // Channel c holds round(epoch length x frequency[c] / 2) values (a power of two), all 0.
  CFftRec(double epochLength, UINT channels, const WORD* frequencies);

  UINT GetNumChannels() const { return m_nChannels; }
  UINT GetMaxNumFreq() const { return m_nMaxFreq; }
  UINT GetNumFreq(UINT channel) const;
  // Half the channel's sampling frequency, Hz.
  float GetMaxFreq(UINT channel) const;
  // Hz between two neighbouring values of the channel.
  float GetDeltaFreq(UINT channel) const;
  double GetEpochLen() const { return m_dEpochLen; }
  CSDateTime GetTime() const { return m_time; }
  void SetTime(CSDateTime time) { m_time = time; }

  // Value k of the channel; 0 after a report when either index is outside.
  CComplex GetAt(UINT channel, UINT index) const;
  // The channel's first value (the channel's values follow it); null after a report for a channel outside.
  CComplex* GetAt(UINT channel);

  void Destroy();
  // Takes the other record's layout when it differs, then its time, epoch length and values.
  CFftRec& operator=(const CFftRec& other);
  CFftRec(const CFftRec&) = delete;

 private:
  CSDateTime m_time;
  double m_dEpochLen = 0;
  WORD m_nChannels = 0;
  WORD m_nMaxFreq = 0;
  std::vector<WORD> m_counts;
  std::vector<float> m_maxFreqs;
  // Channel count + 1 entries; the last is the total. 32 bits: 128 channels of 2,048 values pass 65,535.
  std::vector<UINT> m_offsets;
  std::vector<CComplex> m_values;
};

class CFftFactory : public CObject {
  DECLARE_DYNAMIC(CFftFactory)
 public:
  static constexpr UINT kMaxChannels = 128;
  static constexpr UINT kMaxFrequency = 4096;

  CFftFactory(double epochLength, UINT preprocessing, UINT tapering);

  // Appends a channel: its FFT length, taper window and scale are made here, once.
  void AddChannel(UINT sourceChannel, UINT frequency);

  double GetEpochLen() const { return m_dEpochLen; }
  UINT GetPreProcessingOpt() const { return m_nPreprocessing; }
  UINT GetTaperingOpt() const { return m_nTapering; }
  UINT GetNumChannels() const { return m_nChannels; }
  UINT GetSigChannel(UINT channel) const;
  UINT GetChannelFreq(UINT channel) const;
  UINT GetFftLen(UINT channel) const;
  // The channel's window, FFT-length values; null after a report for a channel outside.
  const float* GetTaperWin(UINT channel) const;

  // A new record of this factory's layout, the caller's; null when memory runs out.
  CFftRec* CreateCompatibleFftRec() const;
  // Fills out (made by CreateCompatibleFftRec) with the epoch that starts offset seconds after the time of
  // records[0]. Each channel reads FFT-length samples from records[0] at round(offset x frequency) on, and
  // on from sample 0 of records[1], [2], ... as each is used up; the caller passes enough records. A
  // position outside a record, or a source channel that a record lacks, is reported and leaves the rest of
  // that channel 0.
  void Transform(double offset, CFmtSigRec** records, CFftRec& out) const;

  // The usable epoch lengths (seconds) for channels sampled from low to high Hz: from 64 points at the low
  // frequency up to at most 2048 points at the high one. FALSE (both 0) when none fits, or for a low
  // frequency of 0. The ratio of the frequencies must be a power of two; the first argument is not used.
  static BOOL GetEpochRange(UINT unused, WORD low, WORD high, double* minimum, double* maximum);
  // See CFftToolbox: Fft on an ordinary array; RealFft and ComplexFft address their array from 1.
  static void Fft(float* data, UINT n, float scale);
  static void RealFft(float* data, UINT n, int sign);
  static void ComplexFft(float* data, UINT nn, int sign);
  static void ComplexFftReorder(float* data, UINT n);
  // Prints the values to standard output, perLine to a line.
  static void DumpFloatData(const float* data, UINT n, UINT perLine);

  CFftFactory(const CFftFactory&) = delete;
  CFftFactory& operator=(const CFftFactory&) = delete;

 private:
  double m_dEpochLen;
  WORD m_nPreprocessing;
  WORD m_nTapering;
  WORD m_nChannels = 0;
  WORD m_sourceChannels[kMaxChannels] = {};
  WORD m_frequencies[kMaxChannels] = {};
  WORD m_fftLengths[kMaxChannels] = {};
  std::vector<float> m_windows[kMaxChannels];
  float m_scales[kMaxChannels];
};
